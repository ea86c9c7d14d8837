/*
 * Checks that cancelUniqueWork, lacking a platform implementation, returns a future that is
 * already finished and whose await throws MissingPlatformImplementation naming the method.
 */
#include <gtest/gtest.h>

#include "platform/tasks/background_task_scheduler.h"
#include "tests/support/async_wait.h"

TEST(BackgroundTaskScheduler, CancelFailsAtOnceForWantOfAnImplementation) {
    vtasks::BackgroundTaskScheduler scheduler;
    QFuture<void> cancelled = scheduler.cancelUniqueWork(QStringLiteral("sms_batch_unique"));
    EXPECT_TRUE(cancelled.isFinished());
    try {
        testsupport::await(cancelled);
        // This line runs only when awaiting returns normally, which counts as a failure here.
        ADD_FAILURE() << "no failure";
    } catch (const vtasks::MissingPlatformImplementation& failure) {
        EXPECT_TRUE(failure.text().contains(QStringLiteral("cancelUniqueWork")));
    }
}
