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
// its exception). A unit of work posts its change report just before its future finishes; the
// report is delivered here too, so a live query listened to next never re-runs for this write
// after its first run.
template <class T>
T await(QFuture<T> future, int timeoutMs = 10000) {
    if (!waitUntil([&] { return future.isFinished(); }, timeoutMs)) {
        try {
            future.waitForFinished();
        } catch (...) {
            // Rethrown below.
        }
    }
    QCoreApplication::sendPostedEvents();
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
