#include "src/features/dashboard/presentation/dashboard_screen.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include "platform/cloud/cloud_app.h"
#include "src/core/services/app_settings.h"
#include "src/core/widgets/update_dialog.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"
#include "src/data/local/db/database_providers.h"
#include "src/features/dashboard/presentation/announcement_dialog.h"
#include "src/features/family/application/family_repository_providers.h"
#include "src/features/main/presentation/main_shell_screen.h"
#include "tests/app/app_harness.h"
#include "tests/core/services/recording_url_launcher.h"
#include "tests/platform/net/loopback_http_server.h"
#include "tests/support/register_seeding.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::LoopbackHttpServer;
using Response = LoopbackHttpServer::Response;

const QString kApiKey = QStringLiteral("AIzaSyA-abcdefghijklmnopqrstuvwxyz01234");
const QString kDocumentPath =
    QStringLiteral("/v1/projects/camp/databases/(default)/documents/app_config/announcement");

class DashboardTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() { testsupport::trustTestCertificateAuthority(); }

    DashboardTest() : launcher_(std::make_shared<testsupport::RecordingUrlLauncher>()) {
        vcloud::CloudApp::deleteDefault();
        app_.store()->setString(QStringLiteral("app_profile_prefs.camp_name"),
                                QStringLiteral("مخيم عائدون"));
        app_.store()->setString(QStringLiteral("app_profile_prefs.delegate_name"),
                                QStringLiteral("أبو أحمد"));
        app_.store()->setString(QStringLiteral("app_profile_prefs.mobile_name"),
                                QStringLiteral("0599123456"));
        app_.store()->setBool(QStringLiteral("first_run_prefs.splash_passed"), true);
        app_.container().setState(urlLauncherProvider,
                                  std::shared_ptr<vlaunch::UrlLauncher>(launcher_));
    }
    ~DashboardTest() override { vcloud::CloudApp::deleteDefault(); }

    // velmora.conf with the support chat, the update server and, when asked, the cloud.
    void writeSettings(bool cloud) {
        QByteArray text = "[update]\nbase_url=" + server_.baseUrl().toEncoded() +
                          "\n[support]\nchat_link_base=https://wa.me/\nnumber=970599000000\n";
        if (cloud) {
            text += "[cloud]\napi_key=" + kApiKey.toLatin1() +
                    "\napp_id=1:42:web:ab\nmessaging_sender_id=42\nproject_id=camp\n"
                    "document_store_url=" + server_.baseUrl().toEncoded() + "\n";
        }
        const QString path = AppSettings::userFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(text);
        file.close();
        if (cloud) {
            vcloud::CloudApp::initializeDefault(AppSettings::load().cloudOptions());
        }
    }

    DashboardScreen* open(const QString& location = QStringLiteral("/main/dashboard")) {
        app_.start();
        app_.go(location);
        AppHarness::settle();
        if (auto* shell = qobject_cast<MainShellScreen*>(app_.page())) {
            return qobject_cast<DashboardScreen*>(shell->tabScreen(0));
        }
        return qobject_cast<DashboardScreen*>(app_.page());
    }
    QString counter(DashboardScreen* screen, const char* tile) {
        auto* label = screen->findChild<QLabel*>(QLatin1String(tile) + QStringLiteral("Value"));
        return label ? label->text() : QString();
    }
    QWidget* openQuickActions(DashboardScreen* screen) {
        QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("dashboardQuickActionsButton")),
                          Qt::LeftButton);
        AppHarness::settle();
        auto* sheet = app_.root()->findChild<QWidget*>(QStringLiteral("dashboardQuickActionsSheet"));
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    AnnouncementDialog* announcement(DashboardScreen* screen) {
        testsupport::waitUntil([&] { return screen->findChild<AnnouncementDialog*>(); }, 3000);
        return screen->findChild<AnnouncementDialog*>();
    }
    void serveAnnouncement(const char* id, const char* body) {
        server_.on(kDocumentPath,
                   Response{200, QByteArray(R"({"fields":{"active":{"booleanValue":true},"id":{"stringValue":")") +
                                     id + R"("},"body":{"stringValue":")" + body + R"("}}})"});
    }

    LoopbackHttpServer server_;
    std::shared_ptr<testsupport::RecordingUrlLauncher> launcher_;
    AppHarness app_;
};

TEST_F(DashboardTest, CountersFollowRegisterWritesAndAidMarks) {
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter(screen, "dashboardFamiliesTile") == "0"; }));
    const qint64 id = testsupport::familyWithHead(*app_.container().read(familyRepositoryProvider),
                                                  QStringLiteral("سالم"),
                                                  QStringLiteral("123456789"));
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return counter(screen, "dashboardFamiliesTile") == "1" &&
               counter(screen, "dashboardPersonsTile") == "1";
    }));
    AppDatabase& db = *app_.container().read(appDatabaseProvider);
    const qint64 aidType = testsupport::await(db.aidDao().upsertAidType(
        AidTypesCompanion::insert(QStringLiteral("سلة غذائية"), QStringLiteral("2025-03-01"))));
    AidDistributionScopeDao marks(db);
    testsupport::await(marks.markReceived(QStringLiteral("2025-03-01"), aidType, id, true));
    EXPECT_TRUE(testsupport::waitUntil([&] { return counter(screen, "dashboardAidsTile") == "1"; }));
}

TEST_F(DashboardTest, TabsHintShowsOnlyEmbeddedUntilDismissed) {
    DashboardScreen* tab = open();
    ASSERT_NE(tab, nullptr);
    auto* hint = tab->findChild<QWidget*>(QStringLiteral("dashboardTabsHint"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return hint->isVisible(); }));
    QTest::mouseClick(tab->findChild<QPushButton*>(QStringLiteral("dashboardTabsHintDismiss")),
                      Qt::LeftButton);
    EXPECT_FALSE(hint->isVisible());
    EXPECT_EQ(app_.store()->getBool(QStringLiteral("dashboard_prefs.tabs_hint_shown")), true);
}

TEST_F(DashboardTest, RouteScreenNeverShowsTheHint) {
    DashboardScreen* screen = open(QStringLiteral("/dashboard"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->embedded());
    AppHarness::settle();
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("dashboardTabsHint"))->isVisible());
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("dashboardQuickActionsButton")), nullptr);
}

TEST_F(DashboardTest, SupportMessageNamesWhatIsMissing) {
    writeSettings(false);
    app_.store()->setString(QStringLiteral("app_profile_prefs.delegate_name"), QStringLiteral("  "));
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("dashboardSupportButton")),
                      Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !launcher_->launched.isEmpty(); }));
    const QString message = QStringLiteral(
        "مرحبا فريق الدعم.\nالمخيم: مخيم عائدون\nالمندوب: غير محدد\nاسم الجوال: 0599123456\nالإصدار: -");
    EXPECT_EQ(launcher_->launched.first().toEncoded(),
              QByteArray("https://wa.me/970599000000?text=") + QUrl::toPercentEncoding(message));

    launcher_->answer = false;
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("dashboardSupportButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil(
        [&] { return app_.messageText() == QStringLiteral("تعذر فتح واتساب."); }));
}

TEST_F(DashboardTest, PendingPayloadStartsAManualCheckOnlyForTypeUpdate) {
    server_.on(QStringLiteral("/api/velmora/version"), Response{200, R"({"version":"1.0.1"})"});
    struct Case {
        const char* payload;
        bool checks;
    };
    for (const Case& c : {Case{R"({"type":"update"})", true}, Case{R"({"type":"Update"})", false},
                          Case{"{oops", false}}) {
        testsupport::AppHarness app;
        writeSettings(false);
        app.store()->setString(QStringLiteral("push.pending_payload"), QString::fromLatin1(c.payload));
        app.start();
        app.go(QStringLiteral("/dashboard"));
        testsupport::drainEvents(50);
        if (c.checks) {
            EXPECT_TRUE(testsupport::waitUntil(
                [&] { return app.messageText() == QStringLiteral("أنت على آخر إصدار."); }))
                << c.payload;
        } else {
            EXPECT_EQ(app.messageText(), QString()) << c.payload;
        }
        EXPECT_FALSE(app.store()->containsKey(QStringLiteral("push.pending_payload")));
    }
    EXPECT_EQ(server_.targets().size(), 1);
}

TEST_F(DashboardTest, AnnouncementShowsOncePerId) {
    writeSettings(true);
    serveAnnouncement("a1", "نص");
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    AnnouncementDialog* dialog = announcement(screen);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("تنبيه"));
    dialog->reject();
    ASSERT_TRUE(testsupport::waitUntil([&] {
        return app_.store()->getString(QStringLiteral("last_seen_announcement_id")) ==
               QStringLiteral("a1");
    }));
}

// The shell runs the dashboard's first-frame steps after its own first frame, whichever tab it
// opens on, and never again when the dashboard tab is shown later.
TEST_F(DashboardTest, FirstFrameStepsRunOnceWhicheverTabTheShellOpensOn) {
    for (const char* location : {"/main/home", "/main/aid", "/main/settings", "/main/dashboard"}) {
        vcloud::CloudApp::deleteDefault();
        LoopbackHttpServer server;
        server.on(kDocumentPath,
                  Response{200, R"({"fields":{"active":{"booleanValue":true},"id":{"stringValue":"a7"},"body":{"stringValue":"نص"}}})"});
        server.on(QStringLiteral("/api/velmora/version"), Response{200, R"({"version":"1.0.1"})"});
        testsupport::AppHarness app;
        const QString path = AppSettings::userFilePath();
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("[update]\nbase_url=" + server.baseUrl().toEncoded() +
                   "\n[cloud]\napi_key=" + kApiKey.toLatin1() +
                   "\napp_id=1:42:web:ab\nmessaging_sender_id=42\nproject_id=camp\n"
                   "document_store_url=" + server.baseUrl().toEncoded() + "\n");
        file.close();
        vcloud::CloudApp::initializeDefault(AppSettings::load().cloudOptions());
        app.store()->setString(QStringLiteral("app_profile_prefs.camp_name"), QStringLiteral("مخيم"));
        app.store()->setString(QStringLiteral("app_profile_prefs.delegate_name"), QStringLiteral("سالم"));
        app.store()->setString(QStringLiteral("app_profile_prefs.mobile_name"), QStringLiteral("0599123456"));
        app.store()->setString(QStringLiteral("push.pending_payload"), QStringLiteral(R"({"type":"update"})"));
        app.start();
        app.go(QLatin1String(location));
        auto* shell = qobject_cast<MainShellScreen*>(app.page());
        ASSERT_NE(shell, nullptr) << location;
        auto* dashboard = qobject_cast<DashboardScreen*>(shell->tabScreen(0));
        ASSERT_TRUE(testsupport::waitUntil([&] { return dashboard->findChild<AnnouncementDialog*>(); }))
            << location;
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return app.messageText() == QStringLiteral("أنت على آخر إصدار."); }))
            << location;
        EXPECT_FALSE(app.store()->containsKey(QStringLiteral("push.pending_payload"))) << location;
        dashboard->findChild<AnnouncementDialog*>()->accept();
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return app.store()->getString(QStringLiteral("last_seen_announcement_id")) ==
                   QStringLiteral("a7");
        })) << location;

        QTest::mouseClick(shell->findChild<QWidget*>(QStringLiteral("mainShellTab_dashboard")),
                          Qt::LeftButton);
        AppHarness::settle();
        testsupport::drainEvents(50);
        EXPECT_EQ(server.targets().filter(QStringLiteral("/documents/")).size(), 1) << location;
        EXPECT_EQ(server.targets().filter(QStringLiteral("/api/velmora/version")).size(), 2)
            << location;
    }
}

TEST_F(DashboardTest, AClickOutsideTheAnnouncementClosesItAndMarksItShown) {
    writeSettings(true);
    serveAnnouncement("a2", "نص");
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QPointer<AnnouncementDialog> dialog = announcement(screen);
    ASSERT_NE(dialog, nullptr);
    testsupport::clickWindowAt(dialog, QPoint(10, 10));
    AppHarness::settle();
    ASSERT_FALSE(dialog.isNull());
    auto* underneath = screen->findChild<QPushButton*>(QStringLiteral("dashboardNewFamilyButton"));
    testsupport::clickWindowAt(app_.root(), underneath->mapTo(app_.root(), underneath->rect().center()));
    AppHarness::settle();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(dialog.isNull());
    // The press closed the dialog and did not reach the button under it.
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_TRUE(testsupport::waitUntil([&] {
        return app_.store()->getString(QStringLiteral("last_seen_announcement_id")) ==
               QStringLiteral("a2");
    }));
}

TEST_F(DashboardTest, AnnouncementAlreadySeenIsNotShownAgain) {
    writeSettings(true);
    serveAnnouncement("a1", "نص جديد");
    app_.store()->setString(QStringLiteral("last_seen_announcement_id"), QStringLiteral("a1"));
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    const auto documentReads = [&] {
        return server_.targets().filter(QStringLiteral("/documents/")).size();
    };
    ASSERT_TRUE(testsupport::waitUntil([&] { return documentReads() == 1; }));
    testsupport::drainEvents(50);
    EXPECT_EQ(screen->findChild<AnnouncementDialog*>(), nullptr);
    EXPECT_EQ(documentReads(), 1);
}

TEST_F(DashboardTest, QuickActionsSheetEntriesCloseItThenGoWhereTheySay) {
    struct Case {
        const char* entry;
        const char* location;
    };
    for (const Case& c : {Case{"quickActionNewFamily", "/family/new"},
                          Case{"quickActionSearch", "/search"},
                          Case{"quickActionFilterExport", "/search"}}) {
        DashboardScreen* screen = open();
        ASSERT_NE(screen, nullptr) << c.entry;
        QPointer<QWidget> sheet = openQuickActions(screen);
        ASSERT_NE(sheet, nullptr) << c.entry;
        // Across the window's width, at its foot.
        EXPECT_EQ(sheet->geometry(), app_.root()->rect()) << c.entry;
        auto* panel = sheet->findChild<QWidget*>(QStringLiteral("dashboardQuickActionsPanel"));
        EXPECT_EQ(panel->geometry().bottom(), sheet->rect().bottom()) << c.entry;
        EXPECT_EQ(panel->width(), sheet->width()) << c.entry;
        QTest::mouseClick(sheet->findChild<QPushButton*>(QLatin1String(c.entry)), Qt::LeftButton);
        AppHarness::settle();
        EXPECT_TRUE(sheet.isNull()) << c.entry;
        EXPECT_EQ(app_.location(), QLatin1String(c.location)) << c.entry;
    }
}

TEST_F(DashboardTest, AClickOutsideTheSheetOrEscClosesItWithNothingDone) {
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    QPointer<QWidget> sheet = openQuickActions(screen);
    ASSERT_NE(sheet, nullptr);
    // Over the screen's own "new family" button, which must not take the click.
    auto* underneath = screen->findChild<QPushButton*>(QStringLiteral("dashboardNewFamilyButton"));
    const QPoint over = underneath->mapTo(app_.root(), underneath->rect().center());
    auto* panel = sheet->findChild<QWidget*>(QStringLiteral("dashboardQuickActionsPanel"));
    ASSERT_FALSE(panel->geometry().contains(over));
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, over);
    AppHarness::settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));

    sheet = openQuickActions(screen);
    ASSERT_NE(sheet, nullptr);
    panel = sheet->findChild<QWidget*>(QStringLiteral("dashboardQuickActionsPanel"));
    // A press on the panel between its entries keeps it open.
    QTest::mouseClick(sheet, Qt::LeftButton, Qt::NoModifier, panel->geometry().topLeft() + QPoint(4, 4));
    AppHarness::settle();
    ASSERT_FALSE(sheet.isNull());
    // Tab goes round the entries without leaving the sheet.
    const auto focused = [&] { return sheet->focusWidget() ? sheet->focusWidget()->objectName() : QString(); };
    for (const char* expected : {"quickActionNewFamily", "quickActionSearch", "quickActionFilterExport",
                                 "quickActionNewFamily"}) {
        QTest::keyClick(sheet, Qt::Key_Tab);
        EXPECT_EQ(focused(), QLatin1String(expected));
    }
    QTest::keyClick(sheet, Qt::Key_Backtab);
    EXPECT_EQ(focused(), QStringLiteral("quickActionFilterExport"));
    QTest::keyClick(sheet->findChild<QPushButton*>(QStringLiteral("quickActionSearch")), Qt::Key_Escape);
    AppHarness::settle();
    EXPECT_TRUE(sheet.isNull());
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
}

TEST_F(DashboardTest, AFailingCountShowsItsErrorLineAndTheRestWorks) {
    DashboardScreen* screen = open();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return counter(screen, "dashboardAidsTile") == "0"; }));
    AppDatabase& db = *app_.container().read(appDatabaseProvider);
    testsupport::await(db.connection().execute(QStringLiteral("DROP TABLE aid_distribution")));
    FamilyDraft family;
    family.headName = QStringLiteral("سالم");
    family.headId = QStringLiteral("123456789");
    testsupport::await(app_.container().read(familyRepositoryProvider)->createFamilyOnly(family));

    auto* error = screen->findChild<QLabel*>(QStringLiteral("dashboardCountersError"));
    ASSERT_TRUE(testsupport::waitUntil([&] { return error->isVisible(); }));
    EXPECT_TRUE(error->text().startsWith(QStringLiteral("تعذر قراءة الإحصائيات: ")))
        << error->text().toStdString();
    EXPECT_TRUE(error->text().contains(QStringLiteral("aid_distribution"))) << error->text().toStdString();
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("dashboardFamiliesTile"))->isVisible());

    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("dashboardAboutButton")),
                      Qt::LeftButton);
    EXPECT_TRUE(testsupport::waitUntil([&] { return app_.location() == QStringLiteral("/about"); }));
}

}  // namespace
