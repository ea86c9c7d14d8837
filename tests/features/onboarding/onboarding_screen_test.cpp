/*
 * Tests the onboarding screen through the app harness, seeding the profile and first-run keys in
 * the store and then opening "/onboarding" with or without a replay query. A replay shows the
 * stored profile, and its back arrow or Esc returns to the opener without saving edits. A first
 * run offers no way back. With a complete profile and the first-run flag set, a non-replay opening
 * goes on to the dashboard by itself. An incomplete profile is checked field by field before it is
 * saved and the flag is set. A long press on the title reveals a hidden form.
 */
#include "src/features/onboarding/presentation/onboarding_screen.h"

#include <gmock/gmock.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "src/core/widgets/long_press_label.h"
#include "tests/app/app_harness.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;

const QString kCamp = QStringLiteral("app_profile_prefs.camp_name");
const QString kDelegate = QStringLiteral("app_profile_prefs.delegate_name");
const QString kMobile = QStringLiteral("app_profile_prefs.mobile_name");
// Flag set once the first run has been passed; tests check it stays unset while validation fails.
const QString kFlag = QStringLiteral("first_run_prefs.splash_passed");

class OnboardingTest : public ::testing::Test {
  protected:
    // Fills all three profile fields; together with kFlag this makes a non-replay opening go
    // straight on.
    void seedProfile() {
        app_.store()->setString(kCamp, QStringLiteral("مخيم عائدون"));
        app_.store()->setString(kDelegate, QStringLiteral("أبو أحمد"));
        app_.store()->setString(kMobile, QStringLiteral("0599123456"));
    }
    // Waits up to 3000 ms for the screen to stop loading, so fields are read only after it has
    // filled them; no wait happens when the page is not an onboarding screen.
    OnboardingScreen* open(const QString& location) {
        app_.start();
        app_.go(location);
        auto* screen = qobject_cast<OnboardingScreen*>(app_.page());
        if (screen) {
            testsupport::waitUntil([&] { return !screen->isLoading(); }, 3000);
        }
        return screen;
    }
    // Searches only under the current page by object name and returns null when nothing matches.
    template <class W>
    W* find(const char* name) {
        return app_.page()->findChild<W*>(QLatin1String(name));
    }

    AppHarness app_;
};

// replay=1 shows the form even with a complete profile and the flag set, and its start button
// label differs from the first-run one.
TEST_F(OnboardingTest, ReplayShowsTheStoredProfileAndFinishesToTheDashboard) {
    seedProfile();
    app_.store()->setBool(kFlag, true);
    OnboardingScreen* screen = open(QStringLiteral("/onboarding?replay=1"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->isReplay());
    EXPECT_TRUE(screen->profileFormShown());
    EXPECT_EQ(find<QLineEdit>("onboardingDelegateField")->text(), QStringLiteral("أبو أحمد"));
    auto* start = find<QPushButton>("onboardingStartButton");
    EXPECT_EQ(start->text(), QStringLiteral("بدء الشرح"));
    QTest::mouseClick(start, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
}

// A replay opened from the settings or the dashboard is left by its back arrow or by Esc, with
// the edited fields thrown away.
TEST_F(OnboardingTest, AReplayIsLeftByTheBackArrowOrEscWithTheProfileAsItWas) {
    seedProfile();
    app_.store()->setBool(kFlag, true);
    struct Case {
        const char* from;
        const char* opener;
        bool escape;
    };
    // Each case restarts the app with start(), so the cases begin from the same page.
    for (const Case& c : {Case{"/main/settings", "settingsGuideTile", false},
                          Case{"/main/settings", "settingsGuideTile", true},
                          Case{"/main/dashboard", "dashboardReplayButton", false},
                          Case{"/main/dashboard", "dashboardReplayButton", true}}) {
        app_.start();
        app_.go(QLatin1String(c.from));
        auto* opener = app_.page()->findChild<QPushButton*>(QLatin1String(c.opener));
        ASSERT_NE(opener, nullptr) << c.opener;
        QTest::mouseClick(opener, Qt::LeftButton);
        AppHarness::settle();
        auto* screen = qobject_cast<OnboardingScreen*>(app_.page());
        ASSERT_NE(screen, nullptr) << c.opener;
        ASSERT_TRUE(testsupport::waitUntil([&] { return !screen->isLoading(); }));
        auto* delegate = find<QLineEdit>("onboardingDelegateField");
        testsupport::retype(delegate, QStringLiteral("سالم"));
        if (c.escape) {
            QTest::keyClick(delegate, Qt::Key_Escape);
        } else {
            auto* back = screen->findChild<QWidget*>(QStringLiteral("appBarBack"));
            ASSERT_NE(back, nullptr) << c.opener;
            QTest::mouseClick(back, Qt::LeftButton);
        }
        AppHarness::settle();
        EXPECT_EQ(app_.location(), QLatin1String(c.from)) << c.opener << c.escape;
        // The stored delegate keeps its seeded value, so retyped text is only saved through the
        // start button.
        EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد")) << c.opener;
    }
}

// The first run has no way back: no arrow, and Esc leaves the screen where it is.
TEST_F(OnboardingTest, TheFirstRunHasNoBackArrowAndIgnoresEsc) {
    // Only the camp is stored, so the profile is incomplete and the screen does not move on by
    // itself.
    app_.store()->setString(kCamp, QStringLiteral("مخيم عائدون"));
    OnboardingScreen* screen = open(QStringLiteral("/onboarding"));
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("appBarBack")), nullptr);
    QTest::keyClick(find<QLineEdit>("onboardingDelegateField"), Qt::Key_Escape);
    AppHarness::settle();
    // The same page pointer shows Esc neither popped nor replaced the screen.
    EXPECT_EQ(app_.page(), screen);
    EXPECT_EQ(app_.location(), QStringLiteral("/onboarding"));
}

TEST_F(OnboardingTest, CompleteProfileAndPassedFirstRunGoOnByThemselves) {
    seedProfile();
    app_.store()->setBool(kFlag, true);
    // Of the replay values tried here, only "1" is treated as a replay; "0" and "true" both go on
    // to the dashboard.
    for (const char* location : {"/onboarding", "/onboarding?replay=0", "/onboarding?replay=true"}) {
        app_.start();
        app_.go(QString::fromLatin1(location));
        EXPECT_TRUE(testsupport::waitUntil(
            [&] { return app_.location() == QStringLiteral("/main/dashboard"); }))
            << location;
    }
}

TEST_F(OnboardingTest, IncompleteProfileAsksAndChecksInOrder) {
    app_.store()->setString(kCamp, QStringLiteral("مخيم عائدون"));
    OnboardingScreen* screen = open(QStringLiteral("/onboarding"));
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->profileFormShown());
    auto* start = find<QPushButton>("onboardingStartButton");
    EXPECT_EQ(start->text(), QStringLiteral("ابدأ"));
    // With delegate and mobile empty, the click shows the missing-fields message at once and
    // leaves the screen not busy.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(app_.messageText(),
              QStringLiteral("اكتب اسم المخيم واسم المندوب ورقم/اسم الجوال أولاً."));
    EXPECT_FALSE(screen->isBusy());
    find<QLineEdit>("onboardingDelegateField")->setText(QStringLiteral("أبو أحمد"));
    find<QLineEdit>("onboardingMobileField")->setText(QStringLiteral("0599"));
    // A 4-digit mobile is rejected with its own message and the flag stays unset; the 10-digit
    // value after it passes.
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(app_.messageText(), QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم."));
    EXPECT_FALSE(app_.store()->containsKey(kFlag));
    find<QLineEdit>("onboardingMobileField")->setText(QStringLiteral("0599123456"));
    QTest::mouseClick(start, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد"));
    EXPECT_EQ(app_.store()->getBool(kFlag), true);
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
}

TEST_F(OnboardingTest, LongPressOnTheTitleShowsTheForm) {
    seedProfile();
    // The profile is complete but the flag is unset, so the form starts hidden.
    OnboardingScreen* screen = open(QStringLiteral("/onboarding"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->profileFormShown());
    auto* title = find<LongPressLabel>("onboardingTitle");
    // A delay of 0 lets the press fire the long press without a real wait; the button is held
    // until the form appears and released afterwards.
    title->setLongPressDelay(0);
    QTest::mousePress(title, Qt::LeftButton);
    testsupport::waitUntil([&] { return screen->profileFormShown(); }, 2000);
    QTest::mouseRelease(title, Qt::LeftButton);
    EXPECT_TRUE(screen->profileFormShown());
}

}  // namespace
