/*
 * Tests UpdateCheckerService end to end against a LoopbackHttpServer that serves the version
 * manifest at kVersionPath. The fixture writes an update base_url pointing at that server and runs
 * checkForUpdates on a ScreenUpdatePrompt parented to a visible screen widget. It then reads what
 * appeared on that screen: an UpdateDialog child, or the text of the current MessageBar. A manual
 * check reports every outcome as a message. An automatic one stays silent on failure and on a
 * version put off with Later, which is stored in the PreferencesStore under kDismissedKey. Link
 * launches go to a RecordingUrlLauncher whose answer each case sets.
 */
#include "src/core/services/update_checker_service.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "src/core/widgets/message_bar.h"
#include "src/core/widgets/screen_update_prompt.h"
#include "src/core/widgets/update_dialog.h"
#include "tests/core/services/recording_url_launcher.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/async_wait.h"

// Calls the service's version comparison, normalisation and current-version reading directly, with
// no network round trip.
struct UpdateCheckerServiceProbe {
    static int compare(const QString& a, const QString& b) {
        return UpdateCheckerService::_compareVersions(a, b);
    }
    static QList<qint64> normalize(const QString& text) {
        return UpdateCheckerService::_normalizeVersion(text);
    }
    static QString current() { return UpdateCheckerService::_readCurrentVersion(); }
};

namespace {

using testsupport::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

const QString kVersionPath = QStringLiteral("/api/velmora/version");
// Holds the version last put off with Later; automatic checks skip exactly this version.
const QString kDismissedKey = QStringLiteral("update_checker.dismissed_version.velmora");

TEST(UpdateVersions, ComparesAsTheReleaseRulesSay) {
    struct Case {
        const char* a;
        const char* b;
        int expected;
    };
    // Versions compare piece by piece as numbers after normalisation. Text after + is ignored,
    // text around the numbers is dropped, and a non-numeric piece counts as 0. Missing pieces
    // count as 0, so 1.0 equals 1.0.0. Example, 1.1 against 1.0.9: first pieces 1 = 1, second 1 >
    // 0, so the result is 1.
    const Case cases[] = {
        {"1.0.2", "1.0.1", 1},
        {"1.0.1+7", "1.0.1", 0},
        {"1.1", "1.0.9", 1},
        {"1.0", "1.0.0", 0},
        {"release-2.0-beta", "2.0", 0},
        {"2", "1.0.1", 1},
        {"1.0.0", "1.0.1", -1},
        {" 1.2 ", "1.2.0+9", 0},
        // A piece beyond 64 bits counts 0.
        {"99999999999999999999.1", "0.1", 0},
        {"1.x.3", "1.0.3", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UpdateCheckerServiceProbe::compare(QString::fromLatin1(c.a),
                                                     QString::fromLatin1(c.b)),
                  c.expected)
            << c.a << " vs " << c.b;
    }
    // No zero pieces are padded on, so normalised lists can differ in length.
    EXPECT_EQ(UpdateCheckerServiceProbe::normalize(QStringLiteral("release-2.0-beta")),
              (QList<qint64>{2, 0}));
    EXPECT_EQ(UpdateCheckerServiceProbe::normalize(QStringLiteral("1.0.1+7")),
              (QList<qint64>{1, 0, 1}));
    // Every manifest version below is judged against this 1.0.1.
    EXPECT_EQ(UpdateCheckerServiceProbe::current(), QStringLiteral("1.0.1"));
}

class UpdateCheckTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::trustTestCertificateAuthority(); }

    // prefs_ is built from dir_, which works only because dir_ is declared before it. Each test
    // gets its own directory, so a dismissed version never carries over between tests.
    UpdateCheckTest()
        : prefs_(std::make_shared<vprefs::PreferencesStore>(dir_.filePath("prefs.json"))),
          launcher_(std::make_shared<testsupport::RecordingUrlLauncher>()) {
        screen_ = std::make_unique<QWidget>();
        screen_->resize(800, 600);
        screen_->show();
    }
    // The screen goes first, then deferred deletions are delivered. This makes widgets queued with
    // deleteLater disappear before the server and directory members are destroyed.
    ~UpdateCheckTest() override {
        screen_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    AppSettings settingsFor(const QUrl& base) {
        const QString path = dir_.filePath("velmora.conf");
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write("[update]\nbase_url=" + base.toEncoded() + "\n");
        file.close();
        return AppSettings::fromFile(path);
    }

    void serve(const QByteArray& manifest, int status = 200) {
        server_.on(kVersionPath, Response{status, manifest});
    }

    // Runs a check to its first stop: a message, an open dialog, or its end.
    QFuture<void> check(bool manual, std::chrono::milliseconds total = std::chrono::seconds(10)) {
        // The service lives only until check returns. The returned future keeps running, and
        // callers wait on it or press a dialog button.
        UpdateCheckerService service(settingsFor(server_.baseUrl()), prefs_, launcher_,
                                     vnet::HttpLimits{total, 64 * 1024});
        auto* prompt = new ScreenUpdatePrompt(screen_.get());
        QFuture<void> done = service.checkForUpdates(prompt, manual);
        // Waits only for the first visible result. When a dialog opens, the check is still waiting
        // on a button, so done is usually not finished yet.
        testsupport::waitUntil([&] { return done.isFinished() || dialog() || !message().isEmpty(); });
        return done;
    }

    // Searches the screen's children, so it returns null once the dialog is deleted or the screen
    // is gone.
    UpdateDialog* dialog() const {
        return screen_ ? screen_->findChild<UpdateDialog*>() : nullptr;
    }
    QString message() const {
        MessageBar* bar = screen_ ? MessageBar::current(screen_.get()) : nullptr;
        return bar ? bar->text() : QString();
    }
    QString dialogText() const {
        auto* content = dialog()->findChild<QLabel*>(QStringLiteral("updateDialogContent"));
        return content ? content->text() : QString();
    }
    // The click is expected to delete the dialog. Draining events afterwards lets the button's
    // follow-up, such as a launch or a saved preference, run before the test looks.
    void press(QPushButton* button) {
        QTest::mouseClick(button, Qt::LeftButton);
        testsupport::waitUntil([&] { return !dialog(); });
        testsupport::drainEvents(10);
    }
    // Without this, the next check() would stop at once on the old, non-empty message and mistake
    // it for the new result.
    void clearMessage() {
        if (MessageBar* bar = MessageBar::current(screen_.get())) {
            delete bar;
        }
    }

    QTemporaryDir dir_;
    LoopbackHttpServer server_;
    std::shared_ptr<vprefs::PreferencesStore> prefs_;
    std::shared_ptr<testsupport::RecordingUrlLauncher> launcher_;
    std::unique_ptr<QWidget> screen_;
};

TEST_F(UpdateCheckTest, NewerVersionOpensTheDialogWithVersionAndNotes) {
    // Notes are trimmed, and the text is the version line, a blank line, then the notes. The
    // server must see exactly one request, for the version path.
    serve(R"({"version":"1.0.2","notes":"  إصلاحات  ","windowsLatestUrl":"https://dl.example.org/v.exe"})");
    check(false);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_EQ(dialog()->windowTitle(), QStringLiteral("تحديث جديد متاح"));
    EXPECT_EQ(dialogText(), QStringLiteral("الإصدار: 1.0.2\n\nإصلاحات"));
    EXPECT_EQ(server_.targets(), QStringList{kVersionPath});
}

TEST_F(UpdateCheckTest, ManifestValuesAsTheRulesRead) {
    struct Case {
        QByteArray body;
        const char* manualMessage;  // null: the dialog opens
        const char* dialogText;
    };
    // A numeric version prints as its shortest number text: 2.50 shows as 2.5 and 1e1 as 10. A
    // numeric 1.0 is not newer than 1.0.1. An object, an array, null, a blank string, a top-level
    // array and cut-off JSON are each unreadable.
    const Case cases[] = {
        {R"({"version":2})", nullptr, "الإصدار: 2"},
        {R"({"version":1.1})", nullptr, "الإصدار: 1.1"},
        {R"({"version":2.50})", nullptr, "الإصدار: 2.5"},
        {R"({"version":1e1})", nullptr, "الإصدار: 10"},
        {R"({"version":1.0})", "أنت على آخر إصدار.", nullptr},
        {R"({"version":"1.0.1+7"})", "أنت على آخر إصدار.", nullptr},
        {R"({"version":"1.0"})", "أنت على آخر إصدار.", nullptr},
        {R"({"version":{"v":"2"}})", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
        {R"({"version":["2"]})", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
        {R"({"version":null})", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
        {R"({"version":"   "})", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
        {R"(["1.0.2"])", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
        {R"({"version":"1.0.2")", "تعذر قراءة معلومات التحديث من السيرفر.", nullptr},
    };
    // Later stores each shown version as dismissed, but the next row still opens its dialog
    // because these checks are manual.
    for (const Case& c : cases) {
        serve(c.body);
        check(true);
        if (c.manualMessage) {
            EXPECT_EQ(message(), QString::fromUtf8(c.manualMessage)) << c.body.constData();
            EXPECT_EQ(dialog(), nullptr) << c.body.constData();
        } else {
            ASSERT_NE(dialog(), nullptr) << c.body.constData();
            EXPECT_EQ(dialogText(), QString::fromUtf8(c.dialogText));
            press(dialog()->laterButton());
        }
        clearMessage();
    }
}

TEST_F(UpdateCheckTest, FailedFetchIsSilentWhenAutomaticAndSaidWhenManual) {
    struct Case {
        Response response;
        std::chrono::milliseconds total;
    };
    const Case cases[] = {
        {Response{304, {}}, std::chrono::seconds(10)},
        {Response{500, R"({"version":"9.0"})"}, std::chrono::seconds(10)},
        {Response{200, R"({"version":"9.0"})", {}, false, 100}, std::chrono::milliseconds(300)},
    };
    for (const Case& c : cases) {
        server_.on(kVersionPath, c.response);
        // The automatic run is awaited to its end, so its silence is proven rather than merely not
        // yet broken. The manual run then reports the could-not-read message for the same
        // response.
        QFuture<void> done = check(false, c.total);
        ASSERT_TRUE(testsupport::waitUntil([&] { return done.isFinished(); }));
        EXPECT_EQ(message(), QString()) << c.response.status;
        EXPECT_EQ(dialog(), nullptr);
        check(true, c.total);
        EXPECT_EQ(message(), QStringLiteral("تعذر قراءة معلومات التحديث من السيرفر."));
        clearMessage();
    }
}

TEST_F(UpdateCheckTest, WithoutAServerSettingAManualCheckSaysItCouldNotRead) {
    // A default AppSettings has no update base URL, so nothing can be fetched; the manual check
    // still ends with the could-not-read message.
    UpdateCheckerService service(AppSettings(), prefs_, launcher_);
    auto* prompt = new ScreenUpdatePrompt(screen_.get());
    QFuture<void> done = service.checkForUpdates(prompt, true);
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.isFinished(); }));
    EXPECT_EQ(message(), QStringLiteral("تعذر قراءة معلومات التحديث من السيرفر."));
}

TEST_F(UpdateCheckTest, LaterHidesTheVersionFromAutomaticChecksOnly) {
    serve(R"({"version":"1.0.2"})");
    check(false);
    ASSERT_NE(dialog(), nullptr);
    press(dialog()->laterButton());
    EXPECT_EQ(prefs_->getString(kDismissedKey), QStringLiteral("1.0.2"));

    // An automatic check for the same 1.0.2 now ends with neither a dialog nor a message.
    QFuture<void> automatic = check(false);
    ASSERT_TRUE(testsupport::waitUntil([&] { return automatic.isFinished(); }));
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_EQ(message(), QString());

    // A manual check ignores the dismissal.
    check(true);
    ASSERT_NE(dialog(), nullptr);
    press(dialog()->laterButton());

    // 1.0.3 is not the dismissed version, so even an automatic check shows it.
    serve(R"({"version":"1.0.3"})");
    check(false);
    EXPECT_NE(dialog(), nullptr);
}

TEST_F(UpdateCheckTest, OnlyItsButtonsCloseTheDialog) {
    serve(R"({"version":"1.0.2"})");
    check(false);
    ASSERT_NE(dialog(), nullptr);
    // The text is first in the tab order: the dialog opens on it, not on the download button.
    ASSERT_NE(dialog()->focusWidget(), nullptr);
    EXPECT_EQ(dialog()->focusWidget()->objectName(), QStringLiteral("updateDialogScroll"));
    // Neither Escape nor a close request removes the dialog, and neither one stores a dismissal.
    QTest::keyClick(dialog(), Qt::Key_Escape);
    dialog()->close();
    testsupport::drainEvents(10);
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_FALSE(prefs_->containsKey(kDismissedKey));
}

TEST_F(UpdateCheckTest, DownloadOpensOnlyHttpsLinksWithAHost) {
    struct Case {
        const char* link;  // null: no key
        bool launcherAnswer;
        const char* message;  // null: none
        const char* launched;
    };
    // Only an https link with a host and no space is opened, and its query string is kept. A
    // missing or blank key gives the no-link message, and any other bad link gives the
    // invalid-link message. A launcher that answers false gives the could-not-open message, but
    // only after the launch was tried.
    const Case cases[] = {
        {nullptr, true, "لا يوجد رابط تنزيل لهذه المنصة.", nullptr},
        {"   ", true, "لا يوجد رابط تنزيل لهذه المنصة.", nullptr},
        {"file:///C:/x.exe", true, "رابط التحديث غير صالح.", nullptr},
        {"http://dl.example.org/v.exe", true, "رابط التحديث غير صالح.", nullptr},
        {"https:///v.exe", true, "رابط التحديث غير صالح.", nullptr},
        {"https://dl.example.org/velmora 1.0.2.exe", true, "رابط التحديث غير صالح.", nullptr},
        {"https://dl.example.org/velmora-1.0.2.exe?from=app", true, nullptr,
         "https://dl.example.org/velmora-1.0.2.exe?from=app"},
        {"https://dl.example.org/v.exe", false, "تعذر فتح رابط التحديث.",
         "https://dl.example.org/v.exe"},
    };
    for (const Case& c : cases) {
        QByteArray manifest = R"({"version":"1.0.2")";
        if (c.link) {
            manifest += R"(,"windowsLatestUrl":")" + QByteArray(c.link) + "\"";
        }
        serve(manifest + "}");
        launcher_->launched.clear();
        launcher_->answer = c.launcherAnswer;
        QFuture<void> done = check(true);
        ASSERT_NE(dialog(), nullptr) << manifest.constData();
        press(dialog()->downloadButton());
        ASSERT_TRUE(testsupport::waitUntil([&] { return done.isFinished(); }));
        EXPECT_EQ(message(), c.message ? QString::fromUtf8(c.message) : QString()) << c.link;
        if (c.launched) {
            ASSERT_EQ(launcher_->launched.size(), 1) << c.link;
            // Compared in fully encoded form so that the exact URL launched, query included, is
            // checked.
            EXPECT_EQ(launcher_->launched.first().toString(QUrl::FullyEncoded),
                      QString::fromLatin1(c.launched));
        } else {
            EXPECT_TRUE(launcher_->launched.isEmpty()) << c.link;
        }
        EXPECT_FALSE(prefs_->containsKey(kDismissedKey));
        clearMessage();
    }
}

TEST_F(UpdateCheckTest, ScreenGoneWhileWaitingGetsNothing) {
    server_.on(kVersionPath, Response{200, R"({"version":"1.0.2"})", {}, false, 20});
    UpdateCheckerService service(settingsFor(server_.baseUrl()), prefs_, launcher_);
    auto* prompt = new ScreenUpdatePrompt(screen_.get());
    QFuture<void> done = service.checkForUpdates(prompt, true);
    // The screen is destroyed while the response is still outstanding.
    screen_.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return done.isFinished(); }));
    // The answer still comes in after the screen went.
    ASSERT_TRUE(testsupport::waitUntil([&] { return server_.bytesSent() == 19; }));
    testsupport::drainEvents(30);
    // Every top-level widget is checked, so a dialog that opened without the screen as parent
    // would also be caught.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        EXPECT_EQ(qobject_cast<UpdateDialog*>(top), nullptr);
    }
}

}  // namespace
