/*
 * Tests the profile and first-run preferences against a JSON file in a temporary folder, plus the
 * digit folding and the mobile-number check. Each test opens its stores on one file path, so
 * reopening a store shows what reached the disk, not only what sits in memory. Reads are trimmed.
 * A value that is blank, missing or of the wrong kind reads as none. hasProfile needs all three
 * names.
 */
#include <gmock/gmock.h>
#include <QDir>
#include <QTemporaryDir>

#include "platform/prefs/preferences_error.h"
#include "platform/prefs/preferences_store.h"
#include "src/core/services/app_profile_prefs.h"
#include "src/core/services/first_run_prefs.h"
#include "src/core/services/profile_checks.h"
#include "src/core/utils/digits.h"

namespace {

class ProfilePrefsTest : public ::testing::Test {
  protected:
    // Every store opened in one test shares this path, so a second store reads back what an
    // earlier one wrote.
    QString file() const { return dir_.filePath(QStringLiteral("prefs.json")); }
    std::shared_ptr<vprefs::PreferencesStore> openStore() const {
        return std::make_shared<vprefs::PreferencesStore>(file());
    }

    QTemporaryDir dir_;
};

TEST_F(ProfilePrefsTest, SavesTrimmedValuesThatAnotherStoreReadsBack) {
    AppProfilePrefs(openStore())
        .saveProfile(QStringLiteral("  مخيم عائدون "), QStringLiteral("\tأبو أحمد\n"),
                     QStringLiteral(" 0599123456 "));

    // A new store on the same file shows that the trimmed values were written to disk, not only
    // kept in the first store.
    const auto reopened = openStore();
    EXPECT_EQ(reopened->getString(QStringLiteral("app_profile_prefs.camp_name")),
              QStringLiteral("مخيم عائدون"));
    EXPECT_EQ(reopened->getString(QStringLiteral("app_profile_prefs.delegate_name")),
              QStringLiteral("أبو أحمد"));
    EXPECT_EQ(reopened->getString(QStringLiteral("app_profile_prefs.mobile_name")),
              QStringLiteral("0599123456"));
    const AppProfilePrefs prefs(reopened);
    EXPECT_EQ(prefs.getCampName(), QStringLiteral("مخيم عائدون"));
    EXPECT_EQ(prefs.getDelegateName(), QStringLiteral("أبو أحمد"));
    EXPECT_EQ(prefs.getMobileName(), QStringLiteral("0599123456"));
    EXPECT_TRUE(prefs.hasProfile());
}

// Both wrappers read through one store, so a save made by one is seen by the other without
// reopening anything.
TEST_F(ProfilePrefsTest, CopiesShareTheStoresValues) {
    const auto store = openStore();
    const AppProfilePrefs first(store);
    const AppProfilePrefs second(store);
    first.saveProfile(QStringLiteral("أ"), QStringLiteral("ب"), QStringLiteral("123456789"));
    EXPECT_EQ(second.getCampName(), QStringLiteral("أ"));
}

// Three blank spaces, a bool and an int under a string key all read as none. The same prefs object
// reads the store on every call, so each later set or remove changes hasProfile: false with the
// camp missing, true once all three are set, false again after the mobile is removed.
TEST_F(ProfilePrefsTest, ReadsTrimmedAndGivesNoneForMissingBlankOrWrongKind) {
    const auto store = openStore();
    store->setString(QStringLiteral("app_profile_prefs.camp_name"), QStringLiteral("   "));
    store->setBool(QStringLiteral("app_profile_prefs.delegate_name"), true);
    store->setString(QStringLiteral("app_profile_prefs.mobile_name"), QStringLiteral(" 12 "));
    const AppProfilePrefs prefs(store);
    EXPECT_EQ(prefs.getCampName(), std::nullopt);
    EXPECT_EQ(prefs.getDelegateName(), std::nullopt);
    EXPECT_EQ(prefs.getMobileName(), QStringLiteral("12"));
    EXPECT_FALSE(prefs.hasProfile());

    store->setInt(QStringLiteral("app_profile_prefs.camp_name"), 5);
    store->setString(QStringLiteral("app_profile_prefs.delegate_name"), QStringLiteral("ب"));
    EXPECT_EQ(prefs.getCampName(), std::nullopt);
    EXPECT_FALSE(prefs.hasProfile());

    store->setString(QStringLiteral("app_profile_prefs.camp_name"), QStringLiteral("أ"));
    EXPECT_TRUE(prefs.hasProfile());
    store->remove(QStringLiteral("app_profile_prefs.mobile_name"));
    EXPECT_FALSE(prefs.hasProfile());
}

// Only a stored bool counts as passed: the text "true" and the integer 1 both leave the flag
// false.
TEST_F(ProfilePrefsTest, FirstRunFlagIsFalseUntilMarkedAndKeptInTheFile) {
    const auto store = openStore();
    const FirstRunPrefs firstRun(store);
    EXPECT_FALSE(firstRun.hasPassedSplash());
    store->setString(QStringLiteral("first_run_prefs.splash_passed"), QStringLiteral("true"));
    EXPECT_FALSE(firstRun.hasPassedSplash()) << "a text is not a flag";
    store->setInt(QStringLiteral("first_run_prefs.splash_passed"), 1);
    EXPECT_FALSE(firstRun.hasPassedSplash()) << "an integer is not a flag";

    firstRun.markSplashPassed();
    EXPECT_TRUE(firstRun.hasPassedSplash());
    // A freshly opened store reads the flag as a bool, so markSplashPassed wrote it to the file.
    EXPECT_EQ(openStore()->getBool(QStringLiteral("first_run_prefs.splash_passed")), true);
}

TEST_F(ProfilePrefsTest, FailedWriteThrowsAndKeepsTheOldValues) {
    // A folder where the file should be: every write fails.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("prefs.json")));
    const auto store = openStore();
    EXPECT_THROW(FirstRunPrefs(store).markSplashPassed(), vprefs::PreferencesError);
    // After the throw the same store still reads the flag as unset, so a failed write leaves the
    // in-memory values unchanged as well as the file.
    EXPECT_FALSE(FirstRunPrefs(store).hasPassedSplash());
    EXPECT_THROW(AppProfilePrefs(store).saveProfile(QStringLiteral("أ"), QStringLiteral("ب"),
                                                    QStringLiteral("123456789")),
                 vprefs::PreferencesError);
    EXPECT_EQ(AppProfilePrefs(store).getCampName(), std::nullopt);
}

struct FoldCase {
    QString input;
    QString folded;
};

class ProfileDigitFolding : public ::testing::TestWithParam<FoldCase> {};

// Arabic-Indic and Extended Arabic-Indic digits both fold to ASCII, even mixed in one string.
// Outer spaces are trimmed but inner ones stay: "  05٩٩۱23 " becomes "0599123", and "١٢ ٣" becomes
// "12 3". Letters pass through unchanged, and a null string stays null.
TEST_P(ProfileDigitFolding, FoldsArabicDigitsAndTrims) {
    EXPECT_EQ(normalizeDigits(GetParam().input), GetParam().folded);
}

INSTANTIATE_TEST_SUITE_P(
    Digits, ProfileDigitFolding,
    ::testing::Values(FoldCase{QStringLiteral("٠١٢٣٤٥٦٧٨٩"), QStringLiteral("0123456789")},
                      FoldCase{QStringLiteral("۰۱۲۳۴۵۶۷۸۹"), QStringLiteral("0123456789")},
                      FoldCase{QStringLiteral("  05٩٩۱23 "), QStringLiteral("0599123")},
                      FoldCase{QStringLiteral("١٢ ٣"), QStringLiteral("12 3")},
                      FoldCase{QStringLiteral("abc"), QStringLiteral("abc")},
                      FoldCase{QString(), QString()}));

struct MobileCase {
    QString text;
    bool valid;
};

class ProfileMobileRule : public ::testing::TestWithParam<MobileCase> {};

// The bounds are inclusive: 8 digits fail, 9 and 15 pass, 16 fail. The check neither trims nor
// folds, so Arabic-Indic digits, a trailing newline, a leading space, a plus sign or an inner
// space all fail.
TEST_P(ProfileMobileRule, AcceptsNineToFifteenAsciiDigitsOnly) {
    // The text is streamed so that a failing case names its input.
    EXPECT_EQ(isValidProfileMobile(GetParam().text), GetParam().valid)
        << GetParam().text.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Mobiles, ProfileMobileRule,
                         ::testing::Values(MobileCase{QStringLiteral("12345678"), false},
                                           MobileCase{QStringLiteral("123456789"), true},
                                           MobileCase{QStringLiteral("123456789012345"), true},
                                           MobileCase{QStringLiteral("1234567890123456"), false},
                                           MobileCase{QStringLiteral("٠٥٩٩١٢٣٤٥٦"), false},
                                           MobileCase{QStringLiteral("123456789\n"), false},
                                           MobileCase{QStringLiteral(" 123456789"), false},
                                           MobileCase{QStringLiteral("+123456789"), false},
                                           MobileCase{QStringLiteral("12345 6789"), false},
                                           MobileCase{QString(), false}));

}  // namespace
