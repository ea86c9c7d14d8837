/*
 * Loads the deployment's INI file into a string map once and answers typed questions from it: the
 * update base URL, the cloud options and a support chat link built from a base and a number. Only
 * the keys in the fixed key table are read. value() turns any absent key into an empty text, which
 * each getter then checks before building anything.
 */
#include "src/core/services/app_settings.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

#include "platform/launcher/url_launcher.h"
#include "platform/net/url_rules.h"

namespace {

// These are the only keys read; a key written in the file but missing here is ignored. The
// section/name form is how QSettings spells INI groups.
constexpr const char* kKeys[] = {
    "update/base_url",          "cloud/api_key",        "cloud/app_id",
    "cloud/messaging_sender_id", "cloud/project_id",    "cloud/storage_bucket",
    "cloud/document_store_url", "support/chat_link_base", "support/number",
    "support/email",            "support/phone",
};

}  // namespace

AppSettings AppSettings::load() {
    const QString path = QStandardPaths::locate(QStandardPaths::AppConfigLocation,
                                                QLatin1String(kFileName));
    // locate returns an empty path when no configuration folder holds the file, which gives empty
    // settings rather than an error.
    return path.isEmpty() ? AppSettings() : fromFile(path);
}

AppSettings AppSettings::fromFile(const QString& path) {
    AppSettings settings;
    // A missing file, or a directory at the path, yields empty settings, just as an unreadable
    // file does below.
    if (!QFileInfo(path).isFile()) {
        return settings;
    }
    QSettings file(path, QSettings::IniFormat);
    if (file.status() != QSettings::NoError) {
        return settings;
    }
    for (const char* key : kKeys) {
        const QVariant value = file.value(QLatin1String(key));
        // A list (a value with commas) is no setting of this file.
        if (value.typeId() == QMetaType::QString) {
            settings.values_.insert(QLatin1String(key), value.toString().trimmed());
        }
    }
    return settings;
}

QString AppSettings::userFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QLatin1Char('/') + QLatin1String(kFileName);
}

QString AppSettings::value(const char* key) const {
    // QHash::value returns an empty QString for an absent key, so callers cannot tell a missing
    // value from an empty one.
    return values_.value(QLatin1String(key));
}

std::optional<QUrl> AppSettings::updateBaseUrl() const {
    const QUrl url(value("update/base_url"), QUrl::StrictMode);
    // An empty, malformed or unfetchable URL gives none, and so does one with a ?query or
    // #fragment, because the update checker appends a path to it.
    if (!vnet::isFetchableUrl(url) || url.hasQuery() || url.hasFragment()) {
        return std::nullopt;
    }
    return url;
}

vcloud::CloudOptions AppSettings::cloudOptions() const {
    vcloud::CloudOptions options;
    options.apiKey = value("cloud/api_key");
    options.appId = value("cloud/app_id");
    options.messagingSenderId = value("cloud/messaging_sender_id");
    options.projectId = value("cloud/project_id");
    options.storageBucket = value("cloud/storage_bucket");
    // StrictMode turns a malformed value into an invalid QUrl instead of a guessed one.
    options.documentStoreUrl = QUrl(value("cloud/document_store_url"), QUrl::StrictMode);
    return options;
}

std::optional<QUrl> AppSettings::supportChatUrl(const QString& text) const {
    const QString base = value("support/chat_link_base");
    const QString number = value("support/number");
    // \A and \z anchor the whole string, so "+123" or "12 34" fails; the number must be digits
    // only.
    static const QRegularExpression digits(QStringLiteral("\\A[0-9]+\\z"));
    if (base.isEmpty() || !digits.match(number).hasMatch()) {
        return std::nullopt;
    }
    // Base and number are joined with no separator, so any slash between them must already end the
    // base.
    const QUrl plain(base + number, QUrl::StrictMode);
    if (!vlaunch::isLaunchableUrl(plain) || plain.hasQuery() || plain.hasFragment()) {
        return std::nullopt;
    }
    if (text.isEmpty()) {
        return plain;
    }
    // The message is appended to the encoded form so it is percent-encoded once: a space becomes
    // %20 and "&" becomes %26, which keeps the whole message inside the text parameter.
    const QByteArray encoded = plain.toEncoded() + "?text=" + QUrl::toPercentEncoding(text);
    return QUrl::fromEncoded(encoded, QUrl::StrictMode);
}

QString AppSettings::supportEmail() const {
    return value("support/email");
}

QString AppSettings::supportPhone() const {
    return value("support/phone");
}
