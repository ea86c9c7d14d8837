#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFuture>
#include <functional>

#include "platform/sqlite/database.h"

namespace testsupport {

// Spins the event loop until the condition holds or the timeout passes; returns the condition.
inline bool waitUntil(const std::function<bool()>& condition, int timeoutMs = 20000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!condition()) {
        if (deadline.hasExpired()) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Waits for a future while the event loop keeps running, then returns its result (rethrowing
// its exception).
template <class T>
T await(QFuture<T> future, int timeoutMs = 10000) {
    waitUntil([&] { return future.isFinished(); }, timeoutMs);
    if constexpr (std::is_void_v<T>) {
        future.waitForFinished();
    } else {
        return future.result();
    }
}

// Lets queued events (deliveries, re-runs) settle: turns the event loop for at least `ms`, and
// then on until no database work is in flight, so a loaded machine cannot outrun the wait.
inline void drainEvents(int ms = 50) {
    QDeadlineTimer minimum(ms);
    QDeadlineTimer cap(20000);
    while (!cap.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (minimum.hasExpired() && vsql::Database::unitsInFlight() == 0) {
            break;
        }
    }
}

}  // namespace testsupport
