/*
 * Builds an already finished future for the SMS batch task. It takes the batch name from the
 * input, then records the batch as failed through SmsBatchStore with a fixed Arabic reason. The
 * future holds true when that write succeeds and false when the fallback write of the failure's
 * text succeeds; if that second write also throws, the future carries the exception.
 */
#include "src/workers/sms_batch_task.h"

#include <QPromise>

#include "platform/async/failure.h"
#include "platform/prefs/preferences_store.h"
#include "src/features/sms_batch/application/sms_batch_store.h"

namespace {

// A missing input, a missing "work_name" key or a value that is not a string (a number, say) falls
// back to SmsBatchStore::kBatchName.
QString _batchName(const std::optional<QVariantMap>& input) {
    if (input) {
        const QVariant name = input->value(QStringLiteral("work_name"));
        if (name.typeId() == QMetaType::QString) {
            return name.toString();
        }
    }
    return QLatin1String(SmsBatchStore::kBatchName);
}

bool _record(vprefs::PreferencesStore& prefs, const QString& batchName) {
    try {
        SmsBatchStore::complete(prefs, batchName, QStringLiteral("failed"), 0, 0, {},
                                QStringLiteral("الإرسال الجماعي SMS مدعوم فقط على أندرويد."));
        return true;
    } catch (...) {
        SmsBatchStore::complete(prefs, batchName, QStringLiteral("failed"), 0, 0, {},
                                vasync::failureText(std::current_exception()));
        return false;
    }
}

}  // namespace

QFuture<bool> executeSmsBatchTask(vprefs::PreferencesStore& prefs,
                                  const std::optional<QVariantMap>& input) {
    // "message", "delay_ms" and "numbers_json" only matter where messages can be sent.
    const QString batchName = _batchName(input);
    QPromise<bool> promise;
    promise.start();
    try {
        // Only a throw from the fallback write inside _record reaches this catch, so the caller
        // then sees an exception rather than a result.
        promise.addResult(_record(prefs, batchName));
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}
