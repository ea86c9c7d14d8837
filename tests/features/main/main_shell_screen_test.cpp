/*
 * Tests the main shell screen through the app harness, driving navigation, tab clicks and the
 * preferences store, then reading back the shell's selected index, the router location and the
 * visible tab widget. The fixture finds the shell, its tab buttons and its tab stack by casting
 * the harness page and by object name. A tab key stored under kLastTab is restored only when the
 * opened location carries the dashboard key, and that restore rewrites the location on the same
 * shell. Clicking a tab or changing the key in the location selects the tab and writes the store.
 * A failed write shows a message and leaves the location alone.
 */
#include "src/features/main/presentation/main_shell_screen.h"

#include <gmock/gmock.h>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>

#include "tests/app/app_harness.h"

namespace {

using testsupport::AppHarness;

// Store key that holds the last selected tab key; tests that need a restore seed it before start()
// so the shell finds it on opening.
const QString kLastTab = QStringLiteral("main_shell_prefs.last_tab");

class MainShellTest : public ::testing::Test {
  protected:
    // Yields null whenever the current page is not the shell, so callers can assert on it.
    MainShellScreen* shell() { return qobject_cast<MainShellScreen*>(app_.page()); }
    // Buttons are named by a fixed prefix plus the tab key, so key "home" finds
    // "mainShellTab_home"; returns null if no shell is open.
    QToolButton* tabButton(const char* key) {
        return shell() ? shell()->findChild<QToolButton*>(QStringLiteral("mainShellTab_") +
                                                          QLatin1String(key))
                       : nullptr;
    }
    // The shown tab is the current widget of the stack named mainShellStack, or null if that stack
    // is not found.
    QWidget* visibleTab() {
        auto* stack = shell()->findChild<QStackedWidget*>(QStringLiteral("mainShellStack"));
        return stack ? stack->currentWidget() : nullptr;
    }

    AppHarness app_;
};

// One open scenario: where to go, what last tab to seed, and the index, final location and shown
// screen name expected afterwards.
struct OpenCase {
    const char* location;
    const char* storedLastTab;  // nullptr: nothing stored
    int index;
    const char* finalLocation;
    const char* visibleScreen;
};

class MainShellOpens : public MainShellTest, public ::testing::WithParamInterface<OpenCase> {};

// Row "/main" with stored "aid" traces to index 2 and a location rewritten to "/main/aid"; the
// page count of 1 shows the restore changed the location without pushing a second page.
TEST_P(MainShellOpens, OnItsTabRestoringTheLastTabOnlyForTheDashboardKey) {
    const OpenCase& c = GetParam();
    if (c.storedLastTab) {
        app_.store()->setString(kLastTab, QString::fromLatin1(c.storedLastTab));
    }
    app_.start();
    app_.go(QString::fromLatin1(c.location));
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(shell()->selectedIndex(), c.index);
    EXPECT_EQ(app_.location(), QString::fromLatin1(c.finalLocation));
    ASSERT_NE(visibleTab(), nullptr);
    EXPECT_EQ(visibleTab()->objectName(), QString::fromLatin1(c.visibleScreen));
    EXPECT_TRUE(tabButton(MainShellScreen::tabKey(c.index).toLatin1().constData())->isChecked());
    EXPECT_EQ(app_.router()->pageCount(), 1);
}

// "bogus" and "Aid" fall back to index 0, so the stored key must match exactly, case included;
// "/main/settings" and "/main/other" keep their own location and ignore the stored "aid".
INSTANTIATE_TEST_SUITE_P(
    Locations, MainShellOpens,
    ::testing::Values(OpenCase{"/main", nullptr, 0, "/main", "dashboardScreen"},
                      OpenCase{"/main", "aid", 2, "/main/aid", "aidDistributionScreen"},
                      OpenCase{"/main/dashboard", "home", 1, "/main/home", "familyListScreen"},
                      OpenCase{"/main", "dashboard", 0, "/main", "dashboardScreen"},
                      OpenCase{"/main", "bogus", 0, "/main", "dashboardScreen"},
                      OpenCase{"/main", "Aid", 0, "/main", "dashboardScreen"},
                      OpenCase{"/main/settings", "aid", 3, "/main/settings", "settingsScreen"},
                      OpenCase{"/main/home", nullptr, 1, "/main/home", "familyListScreen"},
                      OpenCase{"/main/other", "aid", 0, "/main/other", "dashboardScreen"}));

// The spy is created after start() so only the two moves from this go count: to "/main", then the
// restore to "/main/aid".
TEST_F(MainShellTest, RestoringKeepsOneShell) {
    app_.store()->setString(kLastTab, QStringLiteral("aid"));
    app_.start();
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    app_.router()->go(QStringLiteral("/main"));
    // A QPointer turns null if the first shell is destroyed, so the later comparison fails instead
    // of matching a freed address.
    QPointer<QWidget> first = app_.page();
    AppHarness::settle();
    EXPECT_EQ(app_.page(), first.data()) << "going to /main/aid reused the live shell";
    EXPECT_EQ(app_.root()->findChildren<MainShellScreen*>().size(), 1);
    EXPECT_EQ(moves.count(), 2);
}

TEST_F(MainShellTest, TabTapSelectsStoresAndGoesKeepingEveryTabAlive) {
    app_.start();
    app_.go(QStringLiteral("/main"));
    MainShellScreen* live = shell();
    ASSERT_NE(live, nullptr);
    // Each tab screen is held by QPointer, so a tab deleted during a switch would show up as a
    // null mismatch below.
    QPointer<QWidget> tabs[MainShellScreen::kTabCount];
    for (int i = 0; i < MainShellScreen::kTabCount; ++i) {
        tabs[i] = live->tabScreen(i);
    }

    QTest::mouseClick(tabButton("home"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(shell(), live);
    EXPECT_EQ(live->selectedIndex(), 1);
    EXPECT_EQ(app_.store()->getString(kLastTab), QStringLiteral("home"));
    EXPECT_EQ(app_.location(), QStringLiteral("/main/home"));

    QTest::mouseClick(tabButton("settings"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.store()->getString(kLastTab), QStringLiteral("settings"));
    EXPECT_EQ(app_.location(), QStringLiteral("/main/settings"));
    EXPECT_EQ(visibleTab()->objectName(), QStringLiteral("settingsScreen"));
    EXPECT_TRUE(tabButton("settings")->isChecked());
    EXPECT_FALSE(tabButton("home")->isChecked());
    for (int i = 0; i < MainShellScreen::kTabCount; ++i) {
        EXPECT_EQ(live->tabScreen(i), tabs[i].data()) << "tab " << i << " kept alive";
        // Every tab screen carries an "embedded" property set to true while it lives inside the
        // shell.
        EXPECT_TRUE(tabs[i]->property("embedded").toBool());
    }
}

TEST_F(MainShellTest, TappingTheSelectedTabWritesNothingAndStaysPut) {
    app_.start();
    app_.go(QStringLiteral("/main/aid"));
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    // The key is cleared after navigating, so any write caused by tapping the already selected tab
    // would make it reappear.
    app_.store()->remove(kLastTab);
    QTest::mouseClick(tabButton("aid"), Qt::LeftButton);
    AppHarness::settle();
    EXPECT_FALSE(app_.store()->containsKey(kLastTab));
    EXPECT_EQ(moves.count(), 0);
    EXPECT_TRUE(tabButton("aid")->isChecked());
}

TEST_F(MainShellTest, TabKeyChangeSelectsAndStoresWithoutNavigating) {
    app_.start();
    app_.go(QStringLiteral("/main/aid"));
    MainShellScreen* live = shell();
    app_.go(QStringLiteral("/main/settings"));
    EXPECT_EQ(shell(), live);
    EXPECT_EQ(live->selectedIndex(), 3);
    EXPECT_EQ(app_.store()->getString(kLastTab), QStringLiteral("settings"));
    EXPECT_EQ(app_.location(), QStringLiteral("/main/settings"));

    // An unknown tab key selects index 0 and stores "dashboard", yet the location stays
    // "/main/other" with no redirect.
    app_.go(QStringLiteral("/main/other"));
    EXPECT_EQ(live->selectedIndex(), 0);
    EXPECT_EQ(app_.store()->getString(kLastTab), QStringLiteral("dashboard"));
    EXPECT_EQ(app_.location(), QStringLiteral("/main/other"));
}

TEST_F(MainShellTest, FailedTabWriteIsShownAndDoesNotNavigate) {
    app_.start();
    app_.go(QStringLiteral("/main"));
    // Replaces the store's file by a folder: from now on every write fails.
    const QString file = app_.store()->filePath();
    QFile::remove(file);
    ASSERT_TRUE(QDir().mkpath(file));
    QTest::mouseClick(tabButton("home"), Qt::LeftButton);
    // The message is checked before settle(), so it is shown during the click itself.
    EXPECT_THAT(app_.messageText().toStdString(),
                ::testing::HasSubstr("Could not write the preferences file"));
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/main"));
}

// The check count belongs to each shell: a resume signal and a tab change add nothing, while
// leaving to "/splash" and coming back builds a new shell whose own count starts at 1.
TEST_F(MainShellTest, AutomaticUpdateCheckRunsOncePerShell) {
    app_.start();
    app_.go(QStringLiteral("/main"));
    MainShellScreen* first = shell();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->automaticUpdateChecks(), 1);
    first->onApplicationStateChanged(Qt::ApplicationActive);
    app_.go(QStringLiteral("/main/home"));
    EXPECT_EQ(first->automaticUpdateChecks(), 1) << "neither a resume nor a tab change";

    app_.go(QStringLiteral("/splash"));
    app_.go(QStringLiteral("/main"));
    ASSERT_NE(shell(), nullptr);
    EXPECT_EQ(shell()->automaticUpdateChecks(), 1) << "a new shell checks again";
}

// Only exact keys map to indexes; "AID" and " aid" give 0 like any unknown key, and index 4 gives
// a null string from tabKey.
TEST(MainShellTabs, IndexFromTabGivesZeroOutsideTheList) {
    const std::pair<const char*, int> cases[] = {{"dashboard", 0}, {"home", 1},  {"aid", 2},
                                                 {"settings", 3},  {"other", 0}, {"", 0},
                                                 {"AID", 0},       {" aid", 0}};
    for (const auto& [key, index] : cases) {
        EXPECT_EQ(MainShellScreen::indexFromTab(QString::fromLatin1(key)), index) << key;
    }
    EXPECT_EQ(MainShellScreen::tabKey(2), QStringLiteral("aid"));
    EXPECT_EQ(MainShellScreen::tabKey(4), QString());
}

}  // namespace
