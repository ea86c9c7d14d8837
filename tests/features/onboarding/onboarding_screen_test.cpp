#include "src/features/onboarding/presentation/onboarding_screen.h"

#include <gmock/gmock.h>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "src/core/widgets/long_press_label.h"
#include "tests/app/app_harness.h"

namespace {

using testsupport::AppHarness;

const QString kCamp = QStringLiteral("app_profile_prefs.camp_name");
const QString kDelegate = QStringLiteral("app_profile_prefs.delegate_name");
const QString kMobile = QStringLiteral("app_profile_prefs.mobile_name");
const QString kFlag = QStringLiteral("first_run_prefs.splash_passed");

class OnboardingTest : public ::testing::Test {
  protected:
    void seedProfile() {
        app_.store()->setString(kCamp, QStringLiteral("مخيم عائدون"));
        app_.store()->setString(kDelegate, QStringLiteral("أبو أحمد"));
        app_.store()->setString(kMobile, QStringLiteral("0599123456"));
    }
    OnboardingScreen* open(const QString& location) {
        app_.start();
        app_.go(location);
        auto* screen = qobject_cast<OnboardingScreen*>(app_.page());
        if (screen) {
            testsupport::waitUntil([&] { return !screen->isLoading(); }, 3000);
        }
        return screen;
    }
    template <class W>
    W* find(const char* name) {
        return app_.page()->findChild<W*>(QLatin1String(name));
    }

    AppHarness app_;
};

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

TEST_F(OnboardingTest, CompleteProfileAndPassedFirstRunGoOnByThemselves) {
    seedProfile();
    app_.store()->setBool(kFlag, true);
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
    QTest::mouseClick(start, Qt::LeftButton);
    EXPECT_EQ(app_.messageText(),
              QStringLiteral("اكتب اسم المخيم واسم المندوب ورقم/اسم الجوال أولاً."));
    EXPECT_FALSE(screen->isBusy());
    find<QLineEdit>("onboardingDelegateField")->setText(QStringLiteral("أبو أحمد"));
    find<QLineEdit>("onboardingMobileField")->setText(QStringLiteral("0599"));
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
    OnboardingScreen* screen = open(QStringLiteral("/onboarding"));
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->profileFormShown());
    auto* title = find<LongPressLabel>("onboardingTitle");
    title->setLongPressDelay(0);
    QTest::mousePress(title, Qt::LeftButton);
    testsupport::waitUntil([&] { return screen->profileFormShown(); }, 2000);
    QTest::mouseRelease(title, Qt::LeftButton);
    EXPECT_TRUE(screen->profileFormShown());
}

}  // namespace
