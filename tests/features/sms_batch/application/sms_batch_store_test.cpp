/*
 * Tests SmsBatchStore, which keeps one batch's progress in the preferences store under seven keys,
 * each a sms_batch_ prefix, a field name and the batch name. read() gives defaults when keys are
 * missing or hold the wrong kind. complete() writes every key, resets the cancel flag, removes the
 * error and failed-file keys when given blank text, touches only the named batch, and throws
 * without changing the store when the file cannot be written.
 */
#include <gtest/gtest.h>

#include <QDir>

#include "src/features/sms_batch/application/sms_batch_store.h"
#include "tests/features/sms_batch/application/sms_prefs_fixture.h"

namespace {

const QString kBatch = QStringLiteral("sms_batch_unique");

// The last check shows the suffix is the batch name passed in, not a fixed one.
TEST(SmsBatchStoreKeys, PrefixAndBatchName) {
    EXPECT_EQ(SmsBatchStore::statusKey(kBatch), QStringLiteral("sms_batch_status_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::sentKey(kBatch), QStringLiteral("sms_batch_sent_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::totalKey(kBatch), QStringLiteral("sms_batch_total_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::failedKey(kBatch), QStringLiteral("sms_batch_failed_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::errorKey(kBatch), QStringLiteral("sms_batch_error_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::failedFileKey(kBatch),
              QStringLiteral("sms_batch_failed_file_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::cancelKey(kBatch), QStringLiteral("sms_batch_cancel_sms_batch_unique"));
    EXPECT_EQ(SmsBatchStore::statusKey(QStringLiteral("other")), QStringLiteral("sms_batch_status_other"));
}

TEST_F(SmsPrefsTest, ReadBeforeAnythingStoredGivesTheDefaults) {
    const SmsBatchSnapshot s = SmsBatchStore::read(*prefs_);
    EXPECT_EQ(s.status, QStringLiteral("idle"));
    EXPECT_EQ(s.sent, 0);
    EXPECT_EQ(s.total, 0);
    EXPECT_TRUE(s.failedNumbers.isEmpty());
    EXPECT_FALSE(s.error.has_value());
    EXPECT_FALSE(s.failedFilePath.has_value());
    EXPECT_FALSE(s.isRunning());
}

// An int status, a string count that reads as a number and a bool failed list all fall back to
// defaults rather than being converted.
TEST_F(SmsPrefsTest, ValuesOfTheWrongKindReadAsDefaults) {
    prefs_->setInt(SmsBatchStore::statusKey(kBatch), 5);
    prefs_->setString(SmsBatchStore::sentKey(kBatch), QStringLiteral("7"));
    prefs_->setBool(SmsBatchStore::failedKey(kBatch), true);
    const SmsBatchSnapshot s = SmsBatchStore::read(*prefs_);
    EXPECT_EQ(s.status, QStringLiteral("idle"));
    EXPECT_EQ(s.sent, 0);
    EXPECT_TRUE(s.failedNumbers.isEmpty());
}

// requestCancel sets the flag first so the test can see complete() reset it to false. The seven
// keys are status, sent, total, failed, error, failed file and cancel, so no extra key is written.
TEST_F(SmsPrefsTest, CompleteWritesEveryKeyAndClearsTheCancelFlag) {
    SmsBatchStore::requestCancel(*prefs_);
    EXPECT_EQ(reopened().getBool(SmsBatchStore::cancelKey(kBatch)), true);
    SmsBatchStore::complete(*prefs_, kBatch, QStringLiteral("running"), 4, 10,
                            {QStringLiteral("0599000111"), QStringLiteral("0599000222")},
                            QStringLiteral("مهلة"), QStringLiteral("/tmp/failed.txt"));
    const vprefs::PreferencesStore file = reopened();
    EXPECT_EQ(file.getString(SmsBatchStore::statusKey(kBatch)), QStringLiteral("running"));
    EXPECT_EQ(file.getInt(SmsBatchStore::sentKey(kBatch)), 4);
    EXPECT_EQ(file.getInt(SmsBatchStore::totalKey(kBatch)), 10);
    EXPECT_EQ(file.getString(SmsBatchStore::errorKey(kBatch)), QStringLiteral("مهلة"));
    EXPECT_EQ(file.getString(SmsBatchStore::failedFileKey(kBatch)), QStringLiteral("/tmp/failed.txt"));
    EXPECT_EQ(file.getBool(SmsBatchStore::cancelKey(kBatch)), false);
    EXPECT_EQ(file.keys().size(), 7);

    const SmsBatchSnapshot s = SmsBatchStore::read(file);
    EXPECT_TRUE(s.isRunning());
    EXPECT_EQ(s.sent, 4);
    EXPECT_EQ(s.total, 10);
    // The failed numbers come back in the order they were passed.
    EXPECT_EQ(s.failedNumbers, (QStringList{QStringLiteral("0599000111"), QStringLiteral("0599000222")}));
    EXPECT_EQ(s.error, QStringLiteral("مهلة"));
    EXPECT_EQ(s.failedFilePath, QStringLiteral("/tmp/failed.txt"));
}

struct BlankCase {
    const char* name;
    std::optional<QString> error;
    std::optional<QString> file;
};

class CompleteBlankTest : public SmsPrefsTest, public ::testing::WithParamInterface<BlankCase> {};

// A first complete() stores an error and a file path, so the second one, given absent, empty or
// whitespace-only values, must actively remove both keys.
TEST_P(CompleteBlankTest, BlankErrorAndFileRemoveTheirKeys) {
    SmsBatchStore::complete(*prefs_, kBatch, QStringLiteral("failed"), 1, 2, {},
                            QStringLiteral("قديم"), QStringLiteral("/old"));
    SmsBatchStore::complete(*prefs_, kBatch, QStringLiteral("succeeded"), 2, 2, {},
                            GetParam().error, GetParam().file);
    const vprefs::PreferencesStore file = reopened();
    EXPECT_FALSE(file.containsKey(SmsBatchStore::errorKey(kBatch)));
    EXPECT_FALSE(file.containsKey(SmsBatchStore::failedFileKey(kBatch)));
    const SmsBatchSnapshot s = SmsBatchStore::read(file);
    EXPECT_EQ(s.status, QStringLiteral("succeeded"));
    EXPECT_FALSE(s.isRunning());
    EXPECT_FALSE(s.error.has_value());
    EXPECT_FALSE(s.failedFilePath.has_value());
}

INSTANTIATE_TEST_SUITE_P(Blanks, CompleteBlankTest,
                         ::testing::Values(BlankCase{"None", std::nullopt, std::nullopt},
                                           BlankCase{"Empty", QString(), QString()},
                                           BlankCase{"WhiteSpace", QStringLiteral(" \n\t "),
                                                     QStringLiteral("  ")}),
                         [](const auto& info) { return std::string(info.param.name); });

// read() looks only at the batch named sms_batch_unique, so a batch under another name leaves it
// idle.
TEST_F(SmsPrefsTest, CompleteUnderAnotherNameLeavesTheOneBatchAlone) {
    SmsBatchStore::complete(*prefs_, QStringLiteral("other"), QStringLiteral("failed"), 0, 0, {});
    EXPECT_EQ(SmsBatchStore::read(reopened()).status, QStringLiteral("idle"));
    EXPECT_EQ(reopened().getString(QStringLiteral("sms_batch_status_other")), QStringLiteral("failed"));
}

// A folder sits where the file should be, so the write fails. complete() throws, and read() still
// gives idle from the same store object, so nothing was kept in memory either.
TEST_F(SmsPrefsTest, CompleteThatCannotWriteThrowsAndLeavesTheFile) {
    const QString path = dir_.filePath(QStringLiteral("blocked/prefs.json"));
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("blocked/prefs.json")));
    vprefs::PreferencesStore blocked(path);
    EXPECT_ANY_THROW(SmsBatchStore::complete(blocked, kBatch, QStringLiteral("failed"), 0, 0, {}));
    EXPECT_EQ(SmsBatchStore::read(blocked).status, QStringLiteral("idle"));
}

}  // namespace
