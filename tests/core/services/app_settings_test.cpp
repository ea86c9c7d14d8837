/*
 * Checks that AppSettings reads an INI-style configuration and hands back each value only when it
 * passes its rule. load() reads the per-user file at userFilePath(), and fromFile() reads a given
 * path. Each test writes a file with writeFile, builds settings from it, then compares the
 * accessors. The table-driven tests rewrite one file in a temporary directory for every row and
 * call fromFile again after each write.
 */
#include "src/core/services/app_settings.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "tests/app/app_harness.h"

namespace {

// mkpath creates any missing parent folders so the user file can be written into a fresh home.
// Truncate makes each rewrite replace the previous row's text instead of adding to it.
void writeFile(const QString& path, const QByteArray& text) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

TEST(AppSettingsTest, ReadsTheUsersConfigurationFile) {
    testsupport::TempAppData home;
    // Before anything is written, load() is expected to give no update base URL, so a missing user
    // file reads as empty settings rather than an error.
    EXPECT_FALSE(AppSettings::load().updateBaseUrl().has_value());
    writeFile(AppSettings::userFilePath(),
              "[update]\nbase_url=https://updates.example.org\n"
              "[support]\nemail=help@example.org\nphone=+970 599 000 000\n");
    const AppSettings settings = AppSettings::load();
    EXPECT_EQ(settings.updateBaseUrl(), QUrl(QStringLiteral("https://updates.example.org")));
    EXPECT_EQ(settings.supportEmail(), QStringLiteral("help@example.org"));
    EXPECT_EQ(settings.supportPhone(), QStringLiteral("+970 599 000 000"));
    // Neither chat_link_base nor number is in this file, so no chat link comes back whatever text
    // is passed.
    EXPECT_FALSE(settings.supportChatUrl(QStringLiteral("x")).has_value());
}

TEST(AppSettingsTest, UpdateBaseMustBeFetchable) {
    struct Case {
        const char* value;
        bool usable;
    };
    // Accepted: https with a host, with or without a path, and plain http only to 127.0.0.1.
    // Rejected: http to any other host, a file URL, a query string, a value without a scheme, and
    // an empty value.
    const Case cases[] = {
        {"https://updates.example.org", true},   {"https://updates.example.org/base/", true},
        {"http://127.0.0.1:8080", true},         {"http://updates.example.org", false},
        {"file:///etc/passwd", false},           {"https://updates.example.org/?a=1", false},
        {"updates.example.org", false},          {"", false},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        const QString path = dir.filePath(QStringLiteral("velmora.conf"));
        writeFile(path, QByteArray("[update]\nbase_url=") + c.value + "\n");
        EXPECT_EQ(AppSettings::fromFile(path).updateBaseUrl().has_value(), c.usable) << c.value;
    }
}

TEST(AppSettingsTest, SupportChatLinkCarriesTheEncodedText) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.conf"));
    writeFile(path, "[support]\nchat_link_base=https://wa.me/\nnumber=970599000000\n");
    const QString text = QStringLiteral("مرحبا فريق الدعم.\nالمخيم: غير محدد");
    // The expected bytes are chat_link_base, then number with nothing between them, then ?text=
    // and the text percent-encoded by QUrl::toPercentEncoding. The Arabic letters and the newline
    // therefore all arrive as escapes.
    const std::optional<QUrl> url = AppSettings::fromFile(path).supportChatUrl(text);
    ASSERT_TRUE(url.has_value());
    EXPECT_EQ(url->toEncoded(),
              QByteArray("https://wa.me/970599000000?text=") + QUrl::toPercentEncoding(text));

    // Each row breaks exactly one rule: an http base, a number starting with +, a missing number,
    // or a missing base. Every one of them must give no link.
    for (const QByteArray& bad :
         {QByteArray("chat_link_base=http://wa.me/\nnumber=970599000000\n"),
          QByteArray("chat_link_base=https://wa.me/\nnumber=+970599000000\n"),
          QByteArray("chat_link_base=https://wa.me/\n"),
          QByteArray("number=970599000000\n")}) {
        writeFile(path, "[support]\n" + bad);
        EXPECT_FALSE(AppSettings::fromFile(path).supportChatUrl(text).has_value())
            << bad.constData();
    }
}

TEST(AppSettingsTest, CloudOptionsAreReadAsWritten) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("velmora.conf"));
    writeFile(path,
              "[cloud]\napi_key=AIzaSyA-123456789012345678901234567890\napp_id=1:42:web:ab\n"
              "messaging_sender_id=42\nproject_id=camp-register\nstorage_bucket=b.example\n"
              "document_store_url=https://firestore.example.org\n");
    // Every cloud key is expected back exactly as written, and document_store_url is compared as a
    // QUrl.
    const vcloud::CloudOptions options = AppSettings::fromFile(path).cloudOptions();
    EXPECT_EQ(options.apiKey, QStringLiteral("AIzaSyA-123456789012345678901234567890"));
    EXPECT_EQ(options.appId, QStringLiteral("1:42:web:ab"));
    EXPECT_EQ(options.messagingSenderId, QStringLiteral("42"));
    EXPECT_EQ(options.projectId, QStringLiteral("camp-register"));
    EXPECT_EQ(options.storageBucket, QStringLiteral("b.example"));
    EXPECT_EQ(options.documentStoreUrl, QUrl(QStringLiteral("https://firestore.example.org")));
}

}  // namespace
