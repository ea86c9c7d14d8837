/*
 * Tests the about screen through the whole app. The harness runs with a recording URL launcher put
 * in place, the router opens "/about", and the checks read labels and buttons by object name. The
 * support contact comes from the user settings file, which writeSettings replaces before the app
 * starts, so each case decides what the screen will read.
 */
#include "src/features/about/presentation/about_screen.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "src/core/services/app_settings.h"
#include "tests/app/app_harness.h"
#include "tests/core/services/recording_url_launcher.h"

namespace {

using testsupport::AppHarness;

// Replaces the whole settings file at AppSettings::userFilePath, creating its folder first. An
// empty text leaves an empty file rather than none.
void writeSettings(const QByteArray& text) {
    const QString path = AppSettings::userFilePath();
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    file.open(QIODevice::WriteOnly | QIODevice::Truncate);
    file.write(text);
}

class AboutTest : public ::testing::Test {
  protected:
    // The launcher is stored in the container when the fixture is built, before the harness
    // starts, so the screen gets this recording launcher. The test reads its launched list and
    // sets its answer through the shared pointer it keeps.
    AboutTest() : launcher_(std::make_shared<testsupport::RecordingUrlLauncher>()) {
        app_.container().setState(urlLauncherProvider,
                                  std::shared_ptr<vlaunch::UrlLauncher>(launcher_));
    }
    // Returns null when the page reached after the route settles is not an AboutScreen.
    AboutScreen* open() {
        app_.start();
        app_.router()->push(QStringLiteral("/about"));
        AppHarness::settle();
        return qobject_cast<AboutScreen*>(app_.page());
    }
    // Returns an empty string when no label has that object name.
    QString text(const char* name) {
        auto* label = app_.page()->findChild<QLabel*>(QLatin1String(name));
        return label ? label->text() : QString();
    }

    std::shared_ptr<testsupport::RecordingUrlLauncher> launcher_;
    AppHarness app_;
};

TEST_F(AboutTest, ShowsTheFixedTextsAndTheContactFromTheSettings) {
    writeSettings("[support]\nemail=help@example.org\nphone=+970 599 000 000\n"
                  "chat_link_base=https://wa.me/\nnumber=970599000000\n");
    ASSERT_NE(open(), nullptr);
    EXPECT_EQ(text("aboutVersion"), QStringLiteral("الإصدار 1.0.0"));
    EXPECT_EQ(text("aboutPrivacyCardTitle"), QStringLiteral("سياسة الخصوصية"));
    EXPECT_EQ(text("aboutContactText"),
              QStringLiteral("للاستفسار والدعم:\n📧 help@example.org\n📞 +970 599 000 000"));
    // Clicking the chat button opens a URL made by joining chat_link_base and number, as the first
    // launched entry shows.
    auto* chat = app_.page()->findChild<QPushButton*>(QStringLiteral("aboutWhatsappButton"));
    ASSERT_NE(chat, nullptr);
    QTest::mouseClick(chat, Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !launcher_->launched.isEmpty(); }));
    EXPECT_EQ(launcher_->launched.first(), QUrl(QStringLiteral("https://wa.me/970599000000")));

    // With answer set to false the launcher reports failure. The screen then shows its
    // could-not-open message in the message bar instead of staying silent.
    launcher_->answer = false;
    QTest::mouseClick(chat, Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تعذّر فتح واتساب"); }));
}

// The card holds what the settings give and is not there when they give nothing.
TEST_F(AboutTest, TheContactCardHoldsOnlyWhatTheSettingsGive) {
    // Each case gives the settings text, whether the contact card exists, the expected contact
    // line (null for none) and whether the chat button exists.
    struct Case {
        const char* settings;
        bool card;
        const char* text;  // null: no contact line
        bool chat;
    };
    // Empty email and phone values count as missing, so no card is shown. A phone alone gives a
    // line without the email row. Chat settings alone give the card and the button but no contact
    // line.
    for (const Case& c : {Case{"", false, nullptr, false},
                          Case{"[support]\nemail=\nphone=\n", false, nullptr, false},
                          Case{"[support]\nphone=+970 599 000 000\n", true,
                               "للاستفسار والدعم:\n📞 +970 599 000 000", false},
                          Case{"[support]\nchat_link_base=https://wa.me/\nnumber=970599000000\n",
                               true, nullptr, true}}) {
        // Each case gets a fresh harness, since the settings file is written before that harness
        // starts and the screen reads what the file holds.
        AppHarness app;
        writeSettings(c.settings);
        app.start();
        app.router()->push(QStringLiteral("/about"));
        AppHarness::settle();
        QWidget* page = app.page();
        ASSERT_NE(qobject_cast<AboutScreen*>(page), nullptr) << c.settings;
        EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("aboutContactCard")) != nullptr, c.card)
            << c.settings;
        auto* contact = page->findChild<QLabel*>(QStringLiteral("aboutContactText"));
        EXPECT_EQ(contact ? contact->text() : QString(), c.text ? QString::fromUtf8(c.text) : QString())
            << c.settings;
        EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("aboutWhatsappButton")) != nullptr,
                  c.chat)
            << c.settings;
    }
}

}  // namespace
