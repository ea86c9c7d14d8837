#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QObject>
#include <exception>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(velmoraAsync)

namespace vasync {

// Logs a failure that a continuation let through, with its text; never throws.
void reportEscapedFailure(const std::exception_ptr& error) noexcept;

// Calls fn(future) on the context's thread once the future has finished, unless the context
// was destroyed first: then nothing is called. Use it instead of QFuture::then(context, ...),
// which on Qt 6.4 asserts in debug builds when the context is gone. fn receives the finished
// future and must catch what result() may throw, or hand the work to a screen's ActionRunner;
// anything it lets through is logged as a critical message of velmoraAsync and goes no
// further, so it never reaches the event loop.
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* context, F&& fn) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, fn = std::forward<F>(fn)]() mutable {
                         watcher->deleteLater();
                         try {
                             fn(watcher->future());
                         } catch (...) {
                             reportEscapedFailure(std::current_exception());
                         }
                     });
    watcher->setFuture(future);
}

}  // namespace vasync
