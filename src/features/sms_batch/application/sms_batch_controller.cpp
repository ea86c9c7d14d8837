#include "src/features/sms_batch/application/sms_batch_controller.h"

#include <QPromise>
#include <QSet>
#include <QVarLengthArray>
#include <algorithm>

#include "platform/prefs/preferences_store.h"
#include "platform/tasks/background_task_scheduler.h"
#include "src/core/utils/digits.h"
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
    // One pass folding Arabic-Indic digits as toAsciiDigits does and keeping only the digits,
    // into a buffer on the stack: a plan of thousands of numbers makes one string per valid one.
    QVarLengthArray<char16_t, 32> digits;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9') {
            digits.append(u);
        } else if (u >= 0x0660 && u <= 0x0669) {
            digits.append(char16_t(u'0' + (u - 0x0660)));
        } else if (u >= 0x06F0 && u <= 0x06F9) {
            digits.append(char16_t(u'0' + (u - 0x06F0)));
        }
    }
    const qsizetype count = digits.size();
    qsizetype start = 0;
    const auto startsWith = [&](const char16_t* prefix, qsizetype length) {
        return count - start >= length &&
               std::equal(prefix, prefix + length, digits.constData() + start);
    };
    if (startsWith(u"00970", 5)) {
        start += 5;
    }
    if (startsWith(u"970", 3)) {
        start += 3;
    }
    // Only the local mobile number without its leading 0 gains one: a longer number that happens
    // to begin with 5 is someone else's number and stays as written.
    const qsizetype length = count - start;
    const bool addZero =
        lacksMobileLeadingZero(QStringView(digits.constData() + start, length));
    // Only ASCII digits are left, so "05" + 8 digits is one of the 10-digit forms: the length
    // decides.
    const qsizetype total = length + (addZero ? 1 : 0);
    if (total != 10 && total != 11) {
        return QString();
    }
    QString number(total, Qt::Uninitialized);
    QChar* out = number.data();
    if (addZero) {
        *out++ = QLatin1Char('0');
    }
    std::copy(digits.constData() + start, digits.constData() + count,
              reinterpret_cast<char16_t*>(out));
    return number;
}

SmsBatchPlan SmsBatchController::_plan(const QList<SmsRecipientInput>& recipients) {
    SmsBatchPlan plan;
    QSet<QString> seen;
    seen.reserve(recipients.size());
    plan.numbers.reserve(recipients.size());
    for (const SmsRecipientInput& recipient : recipients) {
        QString tried = recipient.phone.value_or(QString()).trimmed();
        if (tried.isEmpty()) {
            tried = recipient.altPhone.value_or(QString()).trimmed();
        }
        const QString number = _normalizePhone(tried);
        if (number.isEmpty()) {
            plan.excluded.append({recipient.headName, tried, kInvalid});
            continue;
        }
        // One lookup: the set does not grow when the number is already in it.
        const qsizetype before = seen.size();
        seen.insert(number);
        if (seen.size() == before) {
            plan.excluded.append({recipient.headName, number, kRepeated});
        } else {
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
