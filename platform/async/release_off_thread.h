#pragma once

#include <QObject>
#include <QThreadPool>
#include <utility>

namespace vasync {

// Lets the last reference to a large implicitly shared value go on a pool thread, once the
// current call stack has let go of its own: a list of 20,000 records is hundreds of thousands of
// small blocks, and freeing them on the UI thread holds up the next frame by milliseconds.
// `context` only times the hand-over (after the running notification returns); when it is gone
// first, the value is freed where it stands.
template <class T>
void releaseOffThread(QObject* context, T value) {
    if (value.isEmpty()) {
        return;
    }
    QMetaObject::invokeMethod(
        context,
        [value = std::move(value)]() mutable {
            QThreadPool::globalInstance()->start(
                [value = std::move(value)]() mutable { value = T(); });
        },
        Qt::QueuedConnection);
}

}  // namespace vasync
