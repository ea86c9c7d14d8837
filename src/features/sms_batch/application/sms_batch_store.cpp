/*
 * Maps each field of the single SMS batch onto preferences keys and reads or writes them as a
 * group. read always uses kBatchName, while complete writes under whatever batch name it is given.
 * requestCancel raises the cancel flag, and complete lowers it again.
 */
#include "src/features/sms_batch/application/sms_batch_store.h"

#include "platform/prefs/preferences_store.h"

namespace {

// Joins the prefix and the batch name directly, so "sms_batch_status_" with kBatchName gives
// "sms_batch_status_sms_batch_unique".
QString _key(const char* prefix, const QString& batchName) {
    return QLatin1String(prefix) + batchName;
}

// A missing value and one made only of whitespace both count as blank.
bool _isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

}  // namespace

QString SmsBatchStore::statusKey(const QString& batchName) {
    return _key("sms_batch_status_", batchName);
}
QString SmsBatchStore::sentKey(const QString& batchName) {
    return _key("sms_batch_sent_", batchName);
}
QString SmsBatchStore::totalKey(const QString& batchName) {
    return _key("sms_batch_total_", batchName);
}
QString SmsBatchStore::failedKey(const QString& batchName) {
    return _key("sms_batch_failed_", batchName);
}
QString SmsBatchStore::errorKey(const QString& batchName) {
    return _key("sms_batch_error_", batchName);
}
QString SmsBatchStore::failedFileKey(const QString& batchName) {
    return _key("sms_batch_failed_file_", batchName);
}
QString SmsBatchStore::cancelKey(const QString& batchName) {
    return _key("sms_batch_cancel_", batchName);
}

// A key that is missing falls back to "idle", to 0 or to an empty list. The error and the
// failed-file path stay nullopt.
SmsBatchSnapshot SmsBatchStore::read(const vprefs::PreferencesStore& prefs) {
    const QString name = QLatin1String(kBatchName);
    SmsBatchSnapshot snapshot;
    snapshot.status = prefs.getString(statusKey(name)).value_or(QStringLiteral("idle"));
    snapshot.sent = prefs.getInt(sentKey(name)).value_or(0);
    snapshot.total = prefs.getInt(totalKey(name)).value_or(0);
    snapshot.failedNumbers = prefs.getStringList(failedKey(name)).value_or(QStringList());
    snapshot.error = prefs.getString(errorKey(name));
    snapshot.failedFilePath = prefs.getString(failedFileKey(name));
    return snapshot;
}

void SmsBatchStore::complete(vprefs::PreferencesStore& prefs, const QString& batchName,
                             const QString& status, qint64 sent, qint64 total,
                             const QStringList& failedNumbers,
                             const std::optional<QString>& errorMessage,
                             const std::optional<QString>& failedFilePath) {
    prefs.setString(statusKey(batchName), status);
    prefs.setInt(sentKey(batchName), sent);
    prefs.setInt(totalKey(batchName), total);
    prefs.setStringList(failedKey(batchName), failedNumbers);
    // A blank message removes the key instead of storing empty text, so a later read gets nullopt
    // and not a blank string.
    if (_isBlank(errorMessage)) {
        prefs.remove(errorKey(batchName));
    } else {
        prefs.setString(errorKey(batchName), *errorMessage);
    }
    if (_isBlank(failedFilePath)) {
        prefs.remove(failedFileKey(batchName));
    } else {
        prefs.setString(failedFileKey(batchName), *failedFilePath);
    }
    prefs.setBool(cancelKey(batchName), false);
}

void SmsBatchStore::requestCancel(vprefs::PreferencesStore& prefs) {
    // Only this flag is set here; the status and counts are left as they were.
    prefs.setBool(cancelKey(QLatin1String(kBatchName)), true);
}
