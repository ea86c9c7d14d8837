/*
 * Tests that executeSmsBatchTask, given a preferences store and optional input, completes by
 * recording a failed batch with a fixed reason under a batch name taken from the input. The
 * parameterized test seeds stale batch keys, awaits the task, then reopens the file to check what
 * was persisted. A second test blocks the store path so the task's future throws.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "platform/prefs/preferences_store.h"
#include "src/features/sms_batch/application/sms_batch_store.h"
#include "src/workers/sms_batch_task.h"
#include "tests/support/async_wait.h"

namespace {

using testsupport::await;

// Expected error text, compared exactly for every case.
const QString kReason = QStringLiteral("الإرسال الجماعي SMS مدعوم فقط على أندرويد.");

// name becomes the test-case suffix; batchName is the key namespace the task should write under.
struct TaskCase {
    const char* name;
    std::optional<QVariantMap> input;
    QString batchName;
};

class SmsBatchTaskTest : public ::testing::TestWithParam<TaskCase> {
  protected:
    // Each parameter gets its own temporary directory, so prefs files never carry over between
    // cases.
    QTemporaryDir dir_;
};

TEST_P(SmsBatchTaskTest, RecordsAFailedBatchWithTheReason) {
    const TaskCase& c = GetParam();
    const QString path = dir_.filePath(QStringLiteral("prefs.json"));
    vprefs::PreferencesStore prefs(path);
    // Stale cancel flag and failed-file path prove the task resets cancel to false and removes the
    // failed-file key.
    prefs.setBool(SmsBatchStore::cancelKey(c.batchName), true);
    prefs.setString(SmsBatchStore::failedFileKey(c.batchName), QStringLiteral("/old"));

    EXPECT_TRUE(await(executeSmsBatchTask(prefs, c.input)));

    // A second store on the same path checks what reached disk, not only memory.
    const vprefs::PreferencesStore file(path);
    EXPECT_EQ(file.getString(SmsBatchStore::statusKey(c.batchName)), QStringLiteral("failed"));
    EXPECT_EQ(file.getInt(SmsBatchStore::sentKey(c.batchName)), 0);
    EXPECT_EQ(file.getInt(SmsBatchStore::totalKey(c.batchName)), 0);
    EXPECT_EQ(file.getStringList(SmsBatchStore::failedKey(c.batchName)), QStringList());
    EXPECT_EQ(file.getString(SmsBatchStore::errorKey(c.batchName)), kReason);
    EXPECT_FALSE(file.containsKey(SmsBatchStore::failedFileKey(c.batchName)));
    EXPECT_EQ(file.getBool(SmsBatchStore::cancelKey(c.batchName)), false);
}

// The default name is used when input, work_name, or a text work_name is missing; the other input
// fields do not change it.
INSTANTIATE_TEST_SUITE_P(
    Inputs, SmsBatchTaskTest,
    ::testing::Values(
        TaskCase{"NoInput", std::nullopt, QStringLiteral("sms_batch_unique")},
        TaskCase{"NoWorkName",
                 QVariantMap{{QStringLiteral("message"), QStringLiteral("مرحبا")},
                             {QStringLiteral("delay_ms"), 2500},
                             {QStringLiteral("numbers_json"), QStringLiteral("[\"0599123456\"]")}},
                 QStringLiteral("sms_batch_unique")},
        TaskCase{"WorkNameNotText", QVariantMap{{QStringLiteral("work_name"), 7}},
                 QStringLiteral("sms_batch_unique")},
        TaskCase{"OwnWorkName", QVariantMap{{QStringLiteral("work_name"), QStringLiteral("night")}},
                 QStringLiteral("night")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SmsBatchTask, UnwritableStoreFailsTheFuture) {
    QTemporaryDir dir;
    // A directory at the prefs file path makes the file unwritable.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("blocked/prefs.json")));
    vprefs::PreferencesStore prefs(dir.filePath(QStringLiteral("blocked/prefs.json")));
    EXPECT_ANY_THROW(await(executeSmsBatchTask(prefs, std::nullopt)));
    // The failed write leaves the store itself without keys.
    EXPECT_TRUE(prefs.keys().isEmpty());
}

}  // namespace
