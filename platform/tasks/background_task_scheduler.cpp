/*
 * The base scheduler's cancelUniqueWork returns a future that is already finished with a
 * MissingPlatformImplementation exception, so callers see the failure through the future rather
 * than as a throw.
 */
#include "platform/tasks/background_task_scheduler.h"

#include <QPromise>

namespace vtasks {

MissingPlatformImplementation::MissingPlatformImplementation(const QString& operation)
    : vasync::Failure(QStringLiteral("No implementation of %1 on this platform.").arg(operation)) {}

QFuture<void> BackgroundTaskScheduler::cancelUniqueWork(const QString& uniqueName) {
    Q_UNUSED(uniqueName);
    QPromise<void> promise;
    promise.start();
    promise.setException(std::make_exception_ptr(
        MissingPlatformImplementation(QStringLiteral("cancelUniqueWork"))));
    promise.finish();
    return promise.future();
}

}  // namespace vtasks
