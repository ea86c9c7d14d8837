#pragma once

#include <QFuture>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

#include "src/features/sms_batch/application/sms_batch_models.h"

namespace vprefs {
class PreferencesStore;
}
namespace vtasks {
class BackgroundTaskScheduler;
}

// Plans, starts and cancels the one bulk SMS batch. This platform cannot send: a start answers
// that bulk SMS is available on Android only, and a cancel sets the stored flag, then fails
// because there is no scheduler to ask.
class SmsBatchController {
  public:
    SmsBatchController(std::shared_ptr<vprefs::PreferencesStore> prefs,
                       std::shared_ptr<vtasks::BackgroundTaskScheduler> scheduler);

    // Distinct normalised numbers in recipient order; a bad or repeated number is left out with
    // its reason, never dropped silently.
    QFuture<SmsBatchPlan> buildPlan(const QList<SmsRecipientInput>& recipients) const;
    QFuture<SmsStartResult> startBatch(int delayMs, const QString& message,
                                       const QStringList& numbers) const;
    QFuture<void> cancelBatch() const;

  private:
    static SmsBatchPlan _plan(const QList<SmsRecipientInput>& recipients);
    static QString _normalizePhone(const QString& text);

    std::shared_ptr<vprefs::PreferencesStore> _prefs;
    std::shared_ptr<vtasks::BackgroundTaskScheduler> _scheduler;
};
