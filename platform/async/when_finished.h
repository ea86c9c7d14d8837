#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <utility>

namespace vasync {

// Calls fn(future) on the context's thread once the future has finished, unless the context
// was destroyed first: then nothing is called. Use it instead of QFuture::then(context, ...),
// which on Qt 6.4 asserts in debug builds when the context is gone. fn receives the finished
// future and must catch what result() may throw; anything it lets through is dropped here so
// it never reaches the event loop.
template <class T, class F>
void whenFinished(const QFuture<T>& future, QObject* context, F&& fn) {
    auto* watcher = new QFutureWatcher<T>(context);
    QObject::connect(watcher, &QFutureWatcherBase::finished, watcher,
                     [watcher, fn = std::forward<F>(fn)]() mutable {
                         watcher->deleteLater();
                         try {
                             fn(watcher->future());
                         } catch (...) {
                         }
                     });
    watcher->setFuture(future);
}

}  // namespace vasync
