#pragma once

#include <QTimer>
#include <memory>

#include "platform/async/stream.h"
#include "src/features/sms_batch/application/sms_batch_models.h"

namespace vprefs {
class PreferencesStore;
}

// The stored batch status, read at once and then once a second while someone listens; the
// timer stops with the last listener.
class SmsBatchSnapshotSource final : public vasync::StreamSource<SmsBatchSnapshot> {
  public:
    static constexpr int kPollIntervalMs = 1000;

    explicit SmsBatchSnapshotSource(std::shared_ptr<vprefs::PreferencesStore> prefs);

    bool isPolling() const { return _timer.isActive(); }

  protected:
    void onListen() override;
    void onCancel() override;

  private:
    void _readAndEmit();

    std::shared_ptr<vprefs::PreferencesStore> _prefs;
    QTimer _timer;
};

vasync::Stream<SmsBatchSnapshot> watchSmsBatchSnapshot(
    std::shared_ptr<vprefs::PreferencesStore> prefs);
