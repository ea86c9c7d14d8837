/*
 * Tests the SMS batch controller's planning, starting and cancelling against a preferences store
 * from SmsPrefsTest. buildPlan turns recipients into normalised numbers plus an excluded list that
 * gives each skipped recipient's name, a number and a reason, both lists in recipient order.
 * Parameterised suites pin the normalisation rules and the choice between phone and alternative.
 * Other tests check that planning writes nothing, that start refuses as Android-only without
 * touching the stored file, and how cancel fails with no platform scheduler or with an unwritable
 * store.
 */
#include <gtest/gtest.h>

#include "platform/tasks/background_task_scheduler.h"
#include "src/features/sms_batch/application/sms_batch_store.h"
#include "tests/features/sms_batch/application/sms_prefs_fixture.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::await;

// Exclusion reasons the plans are compared against: one for a number an earlier recipient already
// took, one for text that does not normalise.
const QString kRepeated = QStringLiteral("مكرر");
const QString kInvalid = QStringLiteral("رقم غير صالح");

// Builds a recipient whose phone and alternative may each be absent; the alternative defaults to
// none.
SmsRecipientInput recipient(qint64 id, const QString& name, std::optional<QString> phone,
                            std::optional<QString> alt = std::nullopt) {
    return SmsRecipientInput{id, name, std::move(phone), std::move(alt)};
}

struct NormaliseCase {
    const char* name;
    QString input;
    // An empty expected value means the input must be excluded as invalid.
    QString expected;  // "" = invalid
};

class NormalisationTest : public SmsPrefsTest,
                          public ::testing::WithParamInterface<NormaliseCase> {};

// Normalisation is seen through a plan of one recipient: the number kept, or the text tried.
TEST_P(NormalisationTest, OneRecipientPlan) {
    const NormaliseCase& c = GetParam();
    const SmsBatchPlan plan =
        await(controller_.buildPlan({recipient(1, QStringLiteral("أحمد"), c.input)}));
    // An invalid input gives no number and one exclusion that carries the input trimmed, not
    // normalised.
    if (c.expected.isEmpty()) {
        EXPECT_TRUE(plan.numbers.isEmpty()) << plan.numbers.join(',').toStdString();
        ASSERT_EQ(plan.excluded.size(), 1);
        EXPECT_EQ(plan.excluded[0],
                  (SmsExcludedRecipient{QStringLiteral("أحمد"), c.input.trimmed(), kInvalid}));
    } else {
        EXPECT_EQ(plan.numbers, QStringList{c.expected});
        EXPECT_TRUE(plan.excluded.isEmpty());
    }
}

// Worked case: "+970 599-123-456" loses its plus, blanks and hyphens to give 970599123456, and the
// 970 becomes a leading 0, giving 0599123456. A 00970 or 970 front works the same, nine digits
// from 5 gain a 0, and both Arabic-Indic digit sets fold to ASCII. Another country code, too few
// or too many digits, only a code, no digits or blanks are invalid. A code before ten digits, as
// in 9700221234567, leaves 0221234567 with no second 0 added.
INSTANTIATE_TEST_SUITE_P(
    Phones, NormalisationTest,
    ::testing::Values(
        NormaliseCase{"LocalMobile", QStringLiteral("0599123456"), QStringLiteral("0599123456")},
        NormaliseCase{"NineDigitsFrom5", QStringLiteral("599123456"), QStringLiteral("0599123456")},
        NormaliseCase{"CountryCode", QStringLiteral("970599123456"), QStringLiteral("0599123456")},
        NormaliseCase{"CountryCodeWith00", QStringLiteral("00970599123456"),
                      QStringLiteral("0599123456")},
        NormaliseCase{"PlusBlanksHyphens", QStringLiteral("+970 599-123-456"),
                      QStringLiteral("0599123456")},
        NormaliseCase{"00BlanksAround", QStringLiteral("  00 970 59 912 3456  "),
                      QStringLiteral("0599123456")},
        NormaliseCase{"ArabicIndicDigits", QStringLiteral("٠٥٩٩١٢٣٤٥٦"),
                      QStringLiteral("0599123456")},
        NormaliseCase{"ExtendedArabicIndicWithCode", QStringLiteral("+۹۷۰۵۹۹۱۲۳۴۵۶"),
                      QStringLiteral("0599123456")},
        // Ten or eleven digits beginning with 5 are kept as written, never given a 0.
        NormaliseCase{"TenDigitsFrom5Kept", QStringLiteral("5991234567"),
                      QStringLiteral("5991234567")},
        NormaliseCase{"ElevenDigitsFrom5Kept", QStringLiteral("59912345678"),
                      QStringLiteral("59912345678")},
        NormaliseCase{"OtherTenDigits", QStringLiteral("0221234567"), QStringLiteral("0221234567")},
        NormaliseCase{"OtherElevenDigits", QStringLiteral("01234567890"),
                      QStringLiteral("01234567890")},
        NormaliseCase{"CodeThenTenDigitsKept", QStringLiteral("9700221234567"),
                      QStringLiteral("0221234567")},
        NormaliseCase{"NineDigitsNotFrom5", QStringLiteral("499123456"), QString()},
        NormaliseCase{"EightDigits", QStringLiteral("59912345"), QString()},
        NormaliseCase{"TwelveDigits", QStringLiteral("059912345678"), QString()},
        NormaliseCase{"OtherCountryCode", QStringLiteral("+972599123456"), QString()},
        NormaliseCase{"OnlyCode", QStringLiteral("+970"), QString()},
        NormaliseCase{"NoDigits", QStringLiteral("لا يوجد"), QString()},
        NormaliseCase{"Blank", QStringLiteral("   "), QString()}),
    [](const auto& info) { return std::string(info.param.name); });

// Repeats are judged on the normalised text, and 5991234567 stays as written while 05991234567 is
// a different string, so neither counts as a repeat of the other.
TEST_F(SmsPrefsTest, TenDigitsFrom5AndTheirZeroFormAreTwoNumbers) {
    const SmsBatchPlan plan = await(controller_.buildPlan({
        recipient(1, QStringLiteral("أ"), QStringLiteral("5991234567")),
        recipient(2, QStringLiteral("ب"), QStringLiteral("05991234567")),
    }));
    EXPECT_EQ(plan.numbers, (QStringList{QStringLiteral("5991234567"),
                                         QStringLiteral("05991234567")}));
    EXPECT_TRUE(plan.excluded.isEmpty());
}

struct PlanCase {
    const char* name;
    QList<SmsRecipientInput> recipients;
    QStringList numbers;
    QList<SmsExcludedRecipient> excluded;
};

class PlanningTest : public SmsPrefsTest, public ::testing::WithParamInterface<PlanCase> {};

// Both lists are compared whole, so their order must match recipient order as well as their
// contents.
TEST_P(PlanningTest, NumbersAndExcludedInRecipientOrder) {
    const PlanCase& c = GetParam();
    const SmsBatchPlan plan = await(controller_.buildPlan(c.recipients));
    EXPECT_EQ(plan.numbers, c.numbers);
    EXPECT_EQ(plan.excluded, c.excluded);
}

// A blank or absent phone falls to the alternative, which is trimmed and normalised; a present
// valid phone wins over the alternative, and an invalid phone is excluded rather than falling
// back. With both blank the exclusion has an empty number. Repeats are found after normalisation:
// the first writing keeps the number and later ones are excluded under the normalised form, even
// when they come from an alternative.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanningTest,
    ::testing::Values(
        PlanCase{"Empty", {}, {}, {}},
        PlanCase{"AlternativeWhenPhoneBlank",
                 {recipient(1, QStringLiteral("أ"), QStringLiteral("  "),
                            QStringLiteral("0599111222")),
                  recipient(2, QStringLiteral("ب"), std::nullopt, QStringLiteral(" 599333444 "))},
                 {QStringLiteral("0599111222"), QStringLiteral("0599333444")},
                 {}},
        PlanCase{"PhoneWinsOverAlternative",
                 {recipient(1, QStringLiteral("أ"), QStringLiteral("0599111222"),
                            QStringLiteral("0599333444"))},
                 {QStringLiteral("0599111222")},
                 {}},
        PlanCase{"InvalidPhoneDoesNotFallBack",
                 {recipient(1, QStringLiteral("أ"), QStringLiteral(" 123 "),
                            QStringLiteral("0599333444"))},
                 {},
                 {{QStringLiteral("أ"), QStringLiteral("123"), kInvalid}}},
        PlanCase{"BothBlank",
                 {recipient(1, QStringLiteral("أ"), std::nullopt, std::nullopt),
                  recipient(2, QStringLiteral("ب"), QString(), QStringLiteral(" "))},
                 {},
                 {{QStringLiteral("أ"), QString(), kInvalid},
                  {QStringLiteral("ب"), QString(), kInvalid}}},
        PlanCase{"RepeatsInAnyWriting",
                 {recipient(1, QStringLiteral("أ"), QStringLiteral("0599123456")),
                  recipient(2, QStringLiteral("ب"), QStringLiteral("+970 599 123 456")),
                  recipient(3, QStringLiteral("ج"), QStringLiteral("٥٩٩١٢٣٤٥٦")),
                  recipient(4, QStringLiteral("د"), std::nullopt, QStringLiteral("00970599123456")),
                  recipient(5, QStringLiteral("ه"), QStringLiteral("0599000111"))},
                 {QStringLiteral("0599123456"), QStringLiteral("0599000111")},
                 {{QStringLiteral("ب"), QStringLiteral("0599123456"), kRepeated},
                  {QStringLiteral("ج"), QStringLiteral("0599123456"), kRepeated},
                  {QStringLiteral("د"), QStringLiteral("0599123456"), kRepeated}}},
        PlanCase{"MixedOrderKept",
                 {recipient(1, QStringLiteral("أ"), QStringLiteral("abc")),
                  recipient(2, QStringLiteral("ب"), QStringLiteral("0599000222")),
                  recipient(3, QStringLiteral("ج"), QStringLiteral("0599000222")),
                  recipient(4, QStringLiteral("د"), QStringLiteral("0599000111"))},
                 {QStringLiteral("0599000222"), QStringLiteral("0599000111")},
                 {{QStringLiteral("أ"), QStringLiteral("abc"), kInvalid},
                  {QStringLiteral("ج"), QStringLiteral("0599000222"), kRepeated}}}),
    [](const auto& info) { return std::string(info.param.name); });

// A store reopened after planning must hold no keys at all.
TEST_F(SmsPrefsTest, PlanningWritesNothing) {
    await(controller_.buildPlan({recipient(1, QStringLiteral("أ"), QStringLiteral("0599123456"))}));
    EXPECT_TRUE(reopened().keys().isEmpty());
}

// The store is first filled with a running batch so that any write would show; the file bytes must
// match exactly afterwards, for an empty list and for one number alike.
TEST_F(SmsPrefsTest, StartAnswersAndroidOnlyAndLeavesTheStoreUnchanged) {
    SmsBatchStore::complete(*prefs_, QStringLiteral("sms_batch_unique"), QStringLiteral("running"),
                            3, 9, {QStringLiteral("0599000111")});
    // Reads the raw file so the comparison catches any rewrite, even one that keeps the same
    // values.
    const QByteArray before = [&] {
        QFile f(prefsPath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    for (const QStringList& numbers : {QStringList(), QStringList{QStringLiteral("0599123456")}}) {
        const SmsStartResult result =
            await(controller_.startBatch(2500, QStringLiteral("مرحبا"), numbers));
        EXPECT_FALSE(result.started);
        EXPECT_EQ(result.message, QStringLiteral("ميزة SMS الجماعي متاحة على أندرويد فقط."));
        EXPECT_EQ(result.queued, 0);
        EXPECT_EQ(result.total, 0);
    }
    QFile f(prefsPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// The cancel flag is written first and the call only then fails for want of a platform scheduler,
// so the flag stays true although the future throws.
TEST_F(SmsPrefsTest, CancelSetsTheFlagThenFailsForWantOfAScheduler) {
    QFuture<void> cancelled = controller_.cancelBatch();
    EXPECT_THROW(await(cancelled), vtasks::MissingPlatformImplementation);
    EXPECT_EQ(reopened().getBool(QStringLiteral("sms_batch_cancel_sms_batch_unique")), true);
}

TEST_F(SmsPrefsTest, CancelFailsWithTheStoreFailureWhenTheFlagCannotBeWritten) {
    // A folder where the file should be: the atomic write cannot replace it.
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("blocked/prefs.json")));
    auto blocked = std::make_shared<vprefs::PreferencesStore>(
        dir_.filePath(QStringLiteral("blocked/prefs.json")));
    // Built on the blocked store; this controller only serves the failing cancel below.
    SmsBatchController controller(blocked, std::make_shared<vtasks::BackgroundTaskScheduler>());
    QFuture<void> cancelled = controller.cancelBatch();
    EXPECT_THROW(await(cancelled), std::exception);
    // The flag key is absent even in the store object, so the failed write left no value behind.
    EXPECT_FALSE(blocked->getBool(QStringLiteral("sms_batch_cancel_sms_batch_unique")).has_value());
}

}  // namespace
