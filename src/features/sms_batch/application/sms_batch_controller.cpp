#include "src/features/sms_batch/application/sms_batch_controller.h"

#include <QPromise>
#include <QSet>

#include "platform/prefs/preferences_store.h"
#include "platform/tasks/background_task_scheduler.h"
#include "src/features/sms_batch/application/sms_batch_store.h"

namespace {

const QString kRepeated = QStringLiteral("مكرر");
const QString kInvalid = QStringLiteral("رقم غير صالح");
const QString kAndroidOnly = QStringLiteral("ميزة SMS الجماعي متاحة على أندرويد فقط.");

template <class T, class F>
QFuture<T> _settled(F&& compute) {
    QPromise<T> promise;
    promise.start();
    try {
        promise.addResult(compute());
    } catch (...) {
        promise.setException(std::current_exception());
    }
    promise.finish();
    return promise.future();
}

}  // namespace

SmsBatchController::SmsBatchController(std::shared_ptr<vprefs::PreferencesStore> prefs,
                                       std::shared_ptr<vtasks::BackgroundTaskScheduler> scheduler)
    : _prefs(std::move(prefs)), _scheduler(std::move(scheduler)) {}

QString SmsBatchController::_normalizePhone(const QString& text) {
    // One pass: folding Arabic-Indic digits as toAsciiDigits does and keeping only the digits,
    // so a plan of thousands of numbers makes one string per number.
    QString digits(text.size(), Qt::Uninitialized);
    QChar* out = digits.data();
    qsizetype n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            out[n++] = c;
        } else if (u >= 0x0660 && u <= 0x0669) {
            out[n++] = QChar(u'0' + (u - 0x0660));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            out[n++] = QChar(u'0' + (u - 0x06F0));
        }
    }
    digits.truncate(n);
    if (digits.isEmpty()) {
        return QString();
    }
    if (digits.startsWith(QLatin1String("00970"))) {
        digits.remove(0, 5);
    }
    if (digits.startsWith(QLatin1String("970"))) {
        digits.remove(0, 3);
    }
    // Only the local mobile number without its leading 0 gains one: a longer number that happens
    // to begin with 5 is someone else's number and stays as written.
    if (digits.size() == 9 && digits.startsWith(QLatin1Char('5'))) {
        digits.prepend(QLatin1Char('0'));
    }
    // Only ASCII digits are left, so "05" + 8 digits is one of the 10-digit forms: the length
    // decides.
    return digits.size() == 10 || digits.size() == 11 ? digits : QString();
}

SmsBatchPlan SmsBatchController::_plan(const QList<SmsRecipientInput>& recipients) {
    SmsBatchPlan plan;
    QSet<QString> seen;
    seen.reserve(recipients.size());
    for (const SmsRecipientInput& recipient : recipients) {
        QString tried = recipient.phone.value_or(QString()).trimmed();
        if (tried.isEmpty()) {
            tried = recipient.altPhone.value_or(QString()).trimmed();
        }
        const QString number = _normalizePhone(tried);
        if (number.isEmpty()) {
            plan.excluded.append({recipient.headName, tried, kInvalid});
        } else if (seen.contains(number)) {
            plan.excluded.append({recipient.headName, number, kRepeated});
        } else {
            seen.insert(number);
            plan.numbers.append(number);
        }
    }
    return plan;
}

QFuture<SmsBatchPlan> SmsBatchController::buildPlan(
    const QList<SmsRecipientInput>& recipients) const {
    return _settled<SmsBatchPlan>([&] { return _plan(recipients); });
}

QFuture<SmsStartResult> SmsBatchController::startBatch(int delayMs, const QString& message,
                                                       const QStringList& numbers) const {
    Q_UNUSED(delayMs);
    Q_UNUSED(message);
    Q_UNUSED(numbers);
    return QtFuture::makeReadyFuture(SmsStartResult{false, kAndroidOnly, 0, 0});
}

QFuture<void> SmsBatchController::cancelBatch() const {
    try {
        SmsBatchStore::requestCancel(*_prefs);
    } catch (...) {
        QPromise<void> promise;
        promise.start();
        promise.setException(std::current_exception());
        promise.finish();
        return promise.future();
    }
    return _scheduler->cancelUniqueWork(QLatin1String(SmsBatchStore::kBatchName));
}
