#pragma once

#include <QFuture>
#include <QString>

#include "platform/async/failure.h"

namespace vtasks {

// The platform has no implementation of the asked operation.
class MissingPlatformImplementation : public vasync::Failure {
  public:
    explicit MissingPlatformImplementation(const QString& operation);
};

// Client of the platform's background-task scheduler. The desktop has none: every operation
// fails at once with MissingPlatformImplementation.
class BackgroundTaskScheduler {
  public:
    virtual ~BackgroundTaskScheduler() = default;

    // Cancels the unique work of that name, if any is queued or running.
    virtual QFuture<void> cancelUniqueWork(const QString& uniqueName);
};

}  // namespace vtasks
