/*
 * Drives the application's router through AppHarness. Each test gets a fresh folder and container,
 * starts the root view, navigates, lets queued work settle, then inspects the page the router
 * shows. The route table checks each location's screen object name, the "embedded" property where
 * given, and the "familyId" property, which must be absent unless the case names an id. Further
 * tests cover the start at the splash, reuse of the main shell across its tab routes, and the
 * error page with its back button.
 */
#include "src/core/navigation/app_router_provider.h"

#include <gmock/gmock.h>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include "src/features/main/presentation/main_shell_screen.h"
#include "tests/app/app_harness.h"

namespace {

using ::testing::HasSubstr;
using testsupport::AppHarness;

// A case with no familyId still checks that the page lacks that property, so routes without an id
// cannot pass an unexpected one.
struct RouteCase {
    const char* location;
    const char* screen;
    // Checked when set: the screen's "embedded" property.
    std::optional<bool> embedded = std::nullopt;
    // Checked always: the family id the screen was given (none = not given).
    std::optional<qint64> familyId = std::nullopt;
};

class AppRouteTable : public ::testing::TestWithParam<RouteCase> {};

TEST_P(AppRouteTable, BuildsTheRoutesScreen) {
    const RouteCase& c = GetParam();
    AppHarness app;
    app.start();
    app.go(QString::fromUtf8(c.location));

    QWidget* page = app.page();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->objectName(), QString::fromLatin1(c.screen)) << c.location;
    EXPECT_EQ(app.location(), QString::fromUtf8(c.location));
    if (c.embedded) {
        EXPECT_EQ(page->property("embedded").toBool(), *c.embedded) << c.location;
    }
    // An invalid QVariant means the screen has no "familyId" property at all.
    const QVariant id = page->property("familyId");
    if (c.familyId) {
        EXPECT_EQ(id.toLongLong(), *c.familyId) << c.location;
    } else {
        EXPECT_FALSE(id.isValid()) << c.location;
    }
}

// 9007199254740993 equals 2^53 + 1, which a double cannot hold exactly. That route therefore
// passes only if the id is carried as a full 64-bit integer.
INSTANTIATE_TEST_SUITE_P(
    AllRoutes, AppRouteTable,
    ::testing::Values(
        RouteCase{"/splash", "splashScreen"}, RouteCase{"/onboarding", "onboardingScreen"},
        RouteCase{"/onboarding?replay=1", "onboardingScreen"},
        RouteCase{"/main", "mainShellScreen"}, RouteCase{"/main/aid", "mainShellScreen"},
        RouteCase{"/settings", "settingsScreen", false}, RouteCase{"/about", "aboutScreen"},
        RouteCase{"/settings-import-export", "settingsImportExportScreen"},
        RouteCase{"/settings-export", "settingsExportScreen"},
        RouteCase{"/home", "familyListScreen", false},
        RouteCase{"/dashboard", "dashboardScreen", false}, RouteCase{"/search", "searchScreen"},
        RouteCase{"/aid-distribution", "aidDistributionScreen", false},
        RouteCase{"/sms-batch", "smsBatchScreen"}, RouteCase{"/family/new", "addFamilyScreen"},
        RouteCase{"/family/7", "familyDetailsScreen", std::nullopt, 7},
        RouteCase{"/family/7/edit", "addFamilyScreen", std::nullopt, 7},
        RouteCase{"/family/9007199254740993", "familyDetailsScreen", std::nullopt,
                  9007199254740993LL}));

TEST(AppRouter, StartsAtTheSplash) {
    AppHarness app;
    app.start();
    EXPECT_EQ(app.location(), QStringLiteral("/splash"));
    ASSERT_NE(app.page(), nullptr);
    EXPECT_EQ(app.page()->objectName(), QStringLiteral("splashScreen"));
}

// "/main" gives the tab key "dashboard" at index 0, and "/main/aid" gives "aid" at index 2.
TEST(AppRouter, MainRoutesGiveTheShellItsTabKey) {
    AppHarness app;
    app.start();
    app.go(QStringLiteral("/main"));
    auto* shell = qobject_cast<MainShellScreen*>(app.page());
    ASSERT_NE(shell, nullptr);
    EXPECT_EQ(shell->tab(), QStringLiteral("dashboard"));
    EXPECT_EQ(shell->selectedIndex(), 0);

    app.go(QStringLiteral("/main/aid"));
    // The same widget and a page count of 1 show that the router updates the live shell instead of
    // pushing a second one.
    EXPECT_EQ(app.page(), shell) << "the live shell is reused";
    EXPECT_EQ(app.router()->pageCount(), 1);
    EXPECT_EQ(shell->tab(), QStringLiteral("aid"));
    EXPECT_EQ(shell->selectedIndex(), 2);
}

struct ErrorCase {
    const char* location;
    const char* errorTextPart;
};

class AppErrorPageShown : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(AppErrorPageShown, ForALocationItCannotShow) {
    const ErrorCase& c = GetParam();
    AppHarness app;
    app.start();
    app.go(QString::fromUtf8(c.location));

    QWidget* page = app.page();
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(page->objectName(), QStringLiteral("appErrorPage"));
    auto* message = page->findChild<QLabel*>(QStringLiteral("appErrorMessage"));
    auto* location = page->findChild<QLabel*>(QStringLiteral("appErrorLocation"));
    auto* error = page->findChild<QLabel*>(QStringLiteral("appErrorText"));
    ASSERT_TRUE(message && location && error);
    EXPECT_EQ(message->text(), QStringLiteral("تعذر فتح هذا المسار."));
    EXPECT_EQ(message->font().weight(), QFont::DemiBold);
    EXPECT_EQ(location->text(), QString::fromUtf8(c.location));
    // Plain text format shows "/family/<b>x</b>" literally rather than as markup.
    EXPECT_EQ(location->textFormat(), Qt::PlainText);
    EXPECT_THAT(error->text().toStdString(), HasSubstr(c.errorTextPart));

    auto* back = page->findChild<QPushButton*>(QStringLiteral("appErrorBackButton"));
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->text(), QStringLiteral("العودة للبداية"));
    // The click queues the navigation, so settle() must run before the location is checked.
    QTest::mouseClick(back, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app.location(), QStringLiteral("/splash"));
    EXPECT_EQ(app.page()->objectName(), QStringLiteral("splashScreen"));
}

// The error text must contain the part that failed. For an unknown route or an extra segment, that
// is the whole path. For a non-numeric id, or a 20-digit id beyond qint64's largest value of about
// 9.22e18, it is only the id.
INSTANTIATE_TEST_SUITE_P(
    Unshowable, AppErrorPageShown,
    ::testing::Values(ErrorCase{"/no-such-page", "/no-such-page"}, ErrorCase{"/family/abc", "abc"},
                      ErrorCase{"/family/99999999999999999999", "99999999999999999999"},
                      ErrorCase{"/family/7/delete", "/family/7/delete"},
                      ErrorCase{"/family/<b>x</b>", "<b>x</b>"}));

}  // namespace
