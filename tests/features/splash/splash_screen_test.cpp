/*
 * Tests the first-run splash screen through the app harness: the camp, delegate and mobile profile
 * form, its checks and saving, the first-run flag, and the move to the dashboard. Tests seed the
 * harness store under the four keys below, before or after app_.start(). Those values decide
 * whether the form shows and whether the app goes straight to the dashboard. pressStart() clicks
 * the start button and returns the message shown at once, before navigation can take the screen
 * away. Widgets are found by object name on the current page.
 */
#include "src/features/splash/presentation/splash_screen.h"

#include <gmock/gmock.h>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include "src/core/widgets/long_press_label.h"
#include "src/core/widgets/message_bar.h"
#include "tests/app/app_harness.h"
#include "tests/support/widget_driver.h"

namespace {

using testsupport::AppHarness;
using testsupport::type;

// Store keys for the three profile values and the flag that marks the splash as passed.
const QString kCamp = QStringLiteral("app_profile_prefs.camp_name");
const QString kDelegate = QStringLiteral("app_profile_prefs.delegate_name");
const QString kMobile = QStringLiteral("app_profile_prefs.mobile_name");
const QString kFlag = QStringLiteral("first_run_prefs.splash_passed");

class SplashTest : public ::testing::Test {
  protected:
    // Null once the router has left the splash, so find() then returns null.
    SplashScreen* splash() { return qobject_cast<SplashScreen*>(app_.page()); }
    template <class W>
    W* find(const char* name) {
        SplashScreen* s = splash();
        return s ? s->findChild<W*>(QString::fromLatin1(name)) : nullptr;
    }
    QLineEdit* camp() { return find<QLineEdit>("splashCampField"); }
    QLineEdit* delegate() { return find<QLineEdit>("splashDelegateField"); }
    QLineEdit* mobile() { return find<QLineEdit>("splashMobileField"); }
    QWidget* form() { return find<QWidget>("splashProfileForm"); }

    // Clicks "ابدأ" and returns the message shown right after (before the screen may go).
    QString pressStart() {
        auto* start = find<QPushButton>("splashStartButton");
        // EXPECT rather than ASSERT lets the helper still return a value; a missing button yields
        // an empty message.
        EXPECT_NE(start, nullptr);
        if (!start) {
            return {};
        }
        EXPECT_EQ(start->text(), QStringLiteral("ابدأ"));
        QTest::mouseClick(start, Qt::LeftButton);
        // Read right after the click, with no settle, so the message is caught while the splash is
        // still the page.
        return app_.messageText();
    }

    // Writes the strings as given, without trimming, so tests can seed blank or padded values.
    void seedProfile(const QString& c, const QString& d, const QString& m) {
        app_.store()->setString(kCamp, c);
        app_.store()->setString(kDelegate, d);
        app_.store()->setString(kMobile, m);
    }

    AppHarness app_;
};

TEST_F(SplashTest, FirstStartAsksForTheProfileAndRefusesInOrder) {
    app_.start();
    ASSERT_NE(splash(), nullptr);
    EXPECT_TRUE(splash()->profileFormShown());
    ASSERT_TRUE(form() && camp() && delegate() && mobile());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(camp()->text(), QString());
    EXPECT_EQ(camp()->maxLength(), 40);
    EXPECT_EQ(delegate()->maxLength(), 40);
    EXPECT_EQ(mobile()->maxLength(), 15);

    // Refusals come in field order: camp, then delegate, then mobile, then its length rule.
    EXPECT_EQ(pressStart(), QStringLiteral("اكتب اسم المخيم"));
    camp()->setText(QStringLiteral("   "));
    EXPECT_EQ(pressStart(), QStringLiteral("اكتب اسم المخيم")) << "only spaces is blank";
    type(camp(), QStringLiteral("مخيم عائدون"));
    EXPECT_EQ(pressStart(), QStringLiteral("اكتب اسم المندوب"));
    type(delegate(), QStringLiteral("أبو أحمد"));
    EXPECT_EQ(pressStart(), QStringLiteral("اكتب رقم الجوال"));
    type(mobile(), QStringLiteral("12345678"));
    // Eight digits are refused; the rule asks for 9 to 15.
    EXPECT_EQ(pressStart(), QStringLiteral("رقم الجوال غير صالح. أدخل من 9 إلى 15 رقم."));

    EXPECT_EQ(app_.location(), QStringLiteral("/splash"));
    // A refused start writes neither a profile value nor the flag.
    EXPECT_FALSE(app_.store()->containsKey(kCamp)) << "nothing is saved while refused";
    EXPECT_FALSE(app_.store()->containsKey(kFlag));
}

TEST_F(SplashTest, FirstStartSavesShowsSavedSetsTheFlagAndGoesToTheDashboard) {
    app_.start();
    // Leading and trailing spaces are typed here so the saved values show they are trimmed.
    type(camp(), QStringLiteral("  مخيم عائدون "));
    type(delegate(), QStringLiteral("أبو أحمد "));
    type(mobile(), QStringLiteral("123456789"));
    EXPECT_EQ(pressStart(), QStringLiteral("تم الحفظ"));
    // The navigation after saving runs on later events; settle() lets it happen.
    AppHarness::settle();

    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_EQ(app_.page()->objectName(), QStringLiteral("mainShellScreen"));
    EXPECT_EQ(app_.store()->getString(kCamp), QStringLiteral("مخيم عائدون"));
    EXPECT_EQ(app_.store()->getString(kDelegate), QStringLiteral("أبو أحمد"));
    EXPECT_EQ(app_.store()->getString(kMobile), QStringLiteral("123456789"));
    EXPECT_EQ(app_.store()->getBool(kFlag), true);
}

TEST_F(SplashTest, FifteenDigitsAreAcceptedAndMoreCannotBeTyped) {
    app_.start();
    camp()->setText(QStringLiteral("أ"));
    delegate()->setText(QStringLiteral("ب"));
    // The 15-character limit drops the sixteenth digit, and 15 digits pass the check.
    type(mobile(), QStringLiteral("1234567890123456"));
    EXPECT_EQ(mobile()->text(), QStringLiteral("123456789012345"));
    EXPECT_EQ(pressStart(), QStringLiteral("تم الحفظ"));
    EXPECT_EQ(app_.store()->getString(kMobile), QStringLiteral("123456789012345"));
}

TEST_F(SplashTest, ArabicIndicDigitsCannotBeTypedOrPastedIntoTheMobileField) {
    app_.start();
    // Arabic-Indic and extended Arabic-Indic digits are rejected both typed and pasted.
    type(mobile(), QStringLiteral("٠٥٩٩۱۲"));
    EXPECT_EQ(mobile()->text(), QString());
    QApplication::clipboard()->setText(QStringLiteral("٠٥٩٩١٢٣٤٥٦"));
    mobile()->paste();
    EXPECT_EQ(mobile()->text(), QString());
    // Letters and the dash are dropped, leaving only the ASCII digits "0599".
    type(mobile(), QStringLiteral("05a9-9"));
    EXPECT_EQ(mobile()->text(), QStringLiteral("0599"));
}

TEST_F(SplashTest, StoredArabicIndicMobileIsFoldedAndSavedInAsciiDigits) {
    app_.store()->setString(kDelegate, QStringLiteral("أبو أحمد"));
    app_.store()->setString(kMobile, QStringLiteral("٠٥٩٩١٢٣۴٥٦"));
    app_.start();
    ASSERT_TRUE(splash()->profileFormShown()) << "the camp name is missing";
    // A stored value is shown as stored, bypassing what typing allows; only the save folds it.
    EXPECT_EQ(mobile()->text(), QStringLiteral("٠٥٩٩١٢٣۴٥٦"));
    type(camp(), QStringLiteral("مخيم"));
    EXPECT_EQ(pressStart(), QStringLiteral("تم الحفظ"));
    // Both digit sets fold to ASCII, giving "0599123456".
    EXPECT_EQ(app_.store()->getString(kMobile), QStringLiteral("0599123456"));
}

TEST_F(SplashTest, StoredBlankValueCountsAsMissing) {
    // A camp of only spaces counts as missing even with the flag set, so the form opens.
    seedProfile(QStringLiteral("   "), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.store()->setBool(kFlag, true);
    app_.start();
    EXPECT_EQ(app_.location(), QStringLiteral("/splash"));
    EXPECT_TRUE(splash()->profileFormShown());
    // The blank camp is shown empty while the delegate keeps its stored value.
    EXPECT_EQ(camp()->text(), QString());
    EXPECT_EQ(delegate()->text(), QStringLiteral("ب"));
}

TEST_F(SplashTest, CompleteProfileAndFlagGoStraightToTheDashboard) {
    seedProfile(QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.store()->setBool(kFlag, true);
    // The spy is connected before start() so it counts the start location too.
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    app_.start();
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_EQ(app_.page()->objectName(), QStringLiteral("mainShellScreen"));
    // Exactly two moves: the app never stops at the splash on the way.
    EXPECT_EQ(moves.count(), 2) << "the start location, then one navigation";
}

TEST_F(SplashTest, CompleteProfileWithoutFlagShowsNoFormAndStartOnlySetsTheFlag) {
    // The camp is padded so the test can show the stored value is not rewritten.
    seedProfile(QStringLiteral(" أ "), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.start();
    EXPECT_EQ(app_.location(), QStringLiteral("/splash"));
    EXPECT_FALSE(splash()->profileFormShown());
    EXPECT_FALSE(form()->isVisible());
    auto* campLine = find<QLabel>("splashCampLine");
    ASSERT_NE(campLine, nullptr);
    EXPECT_TRUE(campLine->isVisible());
    // The camp line shows the stored camp trimmed.
    EXPECT_EQ(campLine->text(), QStringLiteral("المخيم: أ"));

    // With a complete profile and no form, start saves nothing and shows no message; it only sets
    // the flag.
    EXPECT_EQ(pressStart(), QString()) << "nothing saved, nothing said";
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_EQ(app_.store()->getString(kCamp), QStringLiteral(" أ ")) << "not saved again";
    EXPECT_EQ(app_.store()->getBool(kFlag), true);
}

TEST_F(SplashTest, PressingStartTwiceNavigatesOnce) {
    seedProfile(QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.start();
    auto* start = find<QPushButton>("splashStartButton");
    ASSERT_NE(start, nullptr);
    // Connected after start() so only moves caused by the two clicks are counted.
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    start->click();
    start->click();
    AppHarness::settle();
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
}

TEST_F(SplashTest, LongPressOnTheTitleOpensTheFormFilledFromTheStore) {
    seedProfile(QStringLiteral("مخيم"), QStringLiteral("مندوب"), QStringLiteral("123456789"));
    app_.start();
    ASSERT_FALSE(splash()->profileFormShown());
    auto* title = find<LongPressLabel>("splashTitle");
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QStringLiteral("تطبيق Velmora"));

    // Zero delay lets the long press fire on the settle between press and release.
    title->setLongPressDelay(0);
    QTest::mousePress(title, Qt::LeftButton);
    AppHarness::settle();
    QTest::mouseRelease(title, Qt::LeftButton);

    EXPECT_TRUE(splash()->profileFormShown());
    EXPECT_TRUE(form()->isVisible());
    EXPECT_EQ(camp()->text(), QStringLiteral("مخيم"));
    EXPECT_EQ(delegate()->text(), QStringLiteral("مندوب"));
    EXPECT_EQ(mobile()->text(), QStringLiteral("123456789"));
    // Opening the form this way also shows a hint that "ابدأ" saves the edits.
    EXPECT_EQ(app_.messageText(),
              QStringLiteral("يمكنك تعديل الاسمَين ثم الضغط على \"ابدأ\" للحفظ"));

    camp()->setText(QStringLiteral("مخيم جديد"));
    EXPECT_EQ(pressStart(), QStringLiteral("تم الحفظ"));
    EXPECT_EQ(app_.store()->getString(kCamp), QStringLiteral("مخيم جديد"));
}

TEST_F(SplashTest, ShortPressOnTheTitleDoesNothing) {
    // The camp is set again by seedProfile; the double write changes nothing.
    app_.store()->setString(kCamp, QStringLiteral("أ"));
    seedProfile(QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.start();
    auto* title = find<LongPressLabel>("splashTitle");
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    AppHarness::settle();
    EXPECT_FALSE(splash()->profileFormShown());
}

TEST_F(SplashTest, FailedSaveIsShownAndNeitherSetsTheFlagNorNavigates) {
    // A folder where the preferences file should be: every write fails.
    const QString file = vprefs::PreferencesStore::defaultFilePath();
    ASSERT_TRUE(QDir().mkpath(file));
    app_.start();
    camp()->setText(QStringLiteral("أ"));
    delegate()->setText(QStringLiteral("ب"));
    mobile()->setText(QStringLiteral("123456789"));
    const QString shown = pressStart();
    // The store's write error reaches the message bar.
    EXPECT_THAT(shown.toStdString(), ::testing::HasSubstr("Could not write the preferences file"));
    AppHarness::settle();
    EXPECT_EQ(app_.location(), QStringLiteral("/splash"));
    // On a failed save the form stays open for another try.
    EXPECT_TRUE(splash()->profileFormShown());
    EXPECT_FALSE(app_.store()->containsKey(kFlag));
}

// The messages in the window, the replaced ones among them until their deletion comes round.
int messageBarsMade(QWidget* root) {
    return static_cast<int>(root->findChildren<MessageBar*>().size());
}

TEST_F(SplashTest, EnterInAFieldSubmitsOnceAsTheButtonDoes) {
    app_.start();
    camp()->setFocus();
    // Bars are counted before and after the key press: the difference shows how many messages one
    // Return made.
    int bars = messageBarsMade(app_.root());
    QTest::keyClick(camp(), Qt::Key_Return);
    EXPECT_EQ(app_.messageText(), QStringLiteral("اكتب اسم المخيم"));
    EXPECT_EQ(messageBarsMade(app_.root()) - bars, 1) << "asked once";
    AppHarness::settle();

    type(camp(), QStringLiteral("مخيم"));
    // The keypad Enter submits just as Return does.
    QTest::keyClick(camp(), Qt::Key_Enter);
    EXPECT_EQ(app_.messageText(), QStringLiteral("اكتب اسم المندوب"));
    AppHarness::settle();

    type(delegate(), QStringLiteral("مندوب"));
    type(mobile(), QStringLiteral("123456789"));
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    bars = messageBarsMade(app_.root());
    QTest::keyClick(mobile(), Qt::Key_Return);
    EXPECT_EQ(app_.messageText(), QStringLiteral("تم الحفظ"));
    EXPECT_EQ(messageBarsMade(app_.root()) - bars, 1);
    AppHarness::settle();
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_EQ(app_.store()->getString(kCamp), QStringLiteral("مخيم"));
    EXPECT_EQ(app_.store()->getString(kMobile), QStringLiteral("123456789"));
}

TEST_F(SplashTest, EnterOnTheStartButtonStartsOnce) {
    seedProfile(QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.start();
    auto* start = find<QPushButton>("splashStartButton");
    ASSERT_NE(start, nullptr);
    // Key events reach the focused button only in an active window, so activation is awaited
    // first.
    app_.root()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(app_.root()));
    start->setFocus();
    ASSERT_TRUE(start->hasFocus());
    QSignalSpy moves(app_.router().get(), &vrouter::Router::locationChanged);
    // Return on the focused button must start once, not once for the button and once for the form.
    QTest::keyClick(start, Qt::Key_Return);
    AppHarness::settle();
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(app_.location(), QStringLiteral("/main/dashboard"));
    EXPECT_EQ(app_.store()->getBool(kFlag), true);
}

TEST_F(SplashTest, TheWholeStartButtonIsInViewWithTheFormAt1280By720) {
    app_.start();
    // 1280 by 720 with the form open is the size this layout must fit without scrolling.
    app_.root()->resize(1280, 720);
    AppHarness::settle();
    ASSERT_TRUE(form()->isVisible());
    auto* scroll = find<QScrollArea>("splashScroll");
    auto* start = find<QPushButton>("splashStartButton");
    ASSERT_TRUE(scroll && start);
    EXPECT_EQ(scroll->verticalScrollBar()->value(), 0);
    QWidget* viewport = scroll->viewport();
    // The button's rectangle in viewport coordinates must lie wholly inside the viewport.
    const QRect button(start->mapTo(viewport, QPoint(0, 0)), start->size());
    EXPECT_TRUE(viewport->rect().contains(button))
        << "button " << button.top() << ".." << button.bottom() << " in a viewport of "
        << viewport->height();
}

TEST_F(SplashTest, TypingTheFirstLetterOfTheCampMovesNoField) {
    app_.start();
    app_.root()->resize(1280, 720);
    AppHarness::settle();
    auto* start = find<QPushButton>("splashStartButton");
    ASSERT_TRUE(start && camp() && delegate() && mobile());
    auto* campLine = find<QLabel>("splashCampLine");
    ASSERT_NE(campLine, nullptr);
    EXPECT_FALSE(campLine->isVisible()) << "nothing to say yet";
    // Collects the top-left corners of the three fields and the button in root coordinates.
    const auto places = [&] {
        QList<QPoint> at;
        for (QWidget* w : std::initializer_list<QWidget*>{camp(), delegate(), mobile(), start}) {
            at.append(w->mapTo(app_.root(), QPoint(0, 0)));
        }
        return at;
    };
    const QList<QPoint> before = places();
    type(camp(), QStringLiteral("ا"));
    AppHarness::settle();
    EXPECT_TRUE(campLine->isVisible());
    EXPECT_EQ(campLine->text(), QStringLiteral("المخيم: ا"));
    // Showing the camp line must leave every field and the button where they were.
    EXPECT_EQ(places(), before);
    camp()->clear();
    AppHarness::settle();
    // Clearing the camp hides the line again, still without moving anything.
    EXPECT_FALSE(campLine->isVisible());
    EXPECT_EQ(places(), before);
}

TEST_F(SplashTest, UserTextIsShownAsPlainText) {
    seedProfile(QStringLiteral("<b>مخيم</b>"), QStringLiteral("ب"), QStringLiteral("123456789"));
    app_.start();
    auto* campLine = find<QLabel>("splashCampLine");
    ASSERT_NE(campLine, nullptr);
    // Plain text means markup in a stored camp name is shown literally, not rendered.
    EXPECT_EQ(campLine->textFormat(), Qt::PlainText);
    EXPECT_EQ(campLine->text(), QStringLiteral("المخيم: <b>مخيم</b>"));
}

}  // namespace
