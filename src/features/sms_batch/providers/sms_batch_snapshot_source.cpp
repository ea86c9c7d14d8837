/*
 * Turns the batch status stored in preferences into a stream. It reads once at construction, then
 * once per timer tick while someone listens, and passes a reading on only when it differs from the
 * latest one.
 */
#include "src/features/sms_batch/providers/sms_batch_snapshot_source.h"

#include "src/features/sms_batch/application/sms_batch_store.h"

SmsBatchSnapshotSource::SmsBatchSnapshotSource(std::shared_ptr<vprefs::PreferencesStore> prefs)
    : _prefs(std::move(prefs)) {
    _timer.setInterval(kPollIntervalMs);
    // The timer is the context object, so the connection ends when the source and its timer are
    // destroyed.
    QObject::connect(&_timer, &QTimer::timeout, &_timer, [this] { _readAndEmit(); });
    // The first listener receives this reading on the next turn of the event loop.
    _readAndEmit();
}

void SmsBatchSnapshotSource::onListen() {
    _timer.start();
}

void SmsBatchSnapshotSource::onCancel() {
    _timer.stop();
}

void SmsBatchSnapshotSource::_readAndEmit() {
    try {
        const SmsBatchSnapshot next = SmsBatchStore::read(*_prefs);
        // Equal readings are dropped, so a tick with nothing new wakes no listener.
        if (!latest() || !(*latest() == next)) {
            emitData(next);
        }
    } catch (...) {
        // A failed read goes out as a stream error instead of escaping the timer slot.
        emitError(std::current_exception());
    }
}

vasync::Stream<SmsBatchSnapshot> watchSmsBatchSnapshot(
    std::shared_ptr<vprefs::PreferencesStore> prefs) {
    return vasync::Stream<SmsBatchSnapshot>(
        std::make_shared<SmsBatchSnapshotSource>(std::move(prefs)));
}
