#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFuture>
#include <QObject>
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

namespace detail {

// Counts the events delivered on the UI thread, leaving out timer ticks and repaints: a
// spinner makes those without end, and they are no work that a test waits for.
class DeliveredEvents : public QObject {
  public:
    DeliveredEvents() { QCoreApplication::instance()->installEventFilter(this); }
    ~DeliveredEvents() override { QCoreApplication::instance()->removeEventFilter(this); }
    DeliveredEvents(const DeliveredEvents&) = delete;
    DeliveredEvents& operator=(const DeliveredEvents&) = delete;

    int count() const { return count_; }

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Timer:
            case QEvent::UpdateRequest:
            case QEvent::Paint:
                break;
            default:
                ++count_;
        }
        return false;
    }

  private:
    int count_ = 0;
};

}  // namespace detail

// Lets queued events (deliveries, re-runs, layouts) settle: turns the event loop for at least
// `ms`, and then on until no database work is in flight and a turn finds nothing more to
// deliver. An event handled late posts its own follow-ups (a provider's queued completion, a
// layout request); a turn that ran long must not end the wait before they are delivered.
inline void drainEvents(int ms = 50) {
    QDeadlineTimer minimum(ms);
    QDeadlineTimer cap(20000);
    detail::DeliveredEvents delivered;
    while (!cap.hasExpired()) {
        const int before = delivered.count();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        const bool quiet = delivered.count() == before;
        if (quiet && minimum.hasExpired() && vsql::Database::unitsInFlight() == 0) {
            break;
        }
    }
}

}  // namespace testsupport
