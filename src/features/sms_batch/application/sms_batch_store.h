#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "src/features/sms_batch/application/sms_batch_models.h"

namespace vprefs {
class PreferencesStore;
}

// The status of the one SMS batch, kept in the preferences store under keys made of an item's
// prefix and the batch name. Writes throw PreferencesError when the file cannot be written.
class SmsBatchStore {
  public:
    static constexpr const char* kBatchName = "sms_batch_unique";

    SmsBatchStore() = delete;

    static SmsBatchSnapshot read(const vprefs::PreferencesStore& prefs);
    // The cancel flag is cleared last, once the result is fully recorded.
    static void complete(vprefs::PreferencesStore& prefs, const QString& batchName,
                         const QString& status, qint64 sent, qint64 total,
                         const QStringList& failedNumbers,
                         const std::optional<QString>& errorMessage = std::nullopt,
                         const std::optional<QString>& failedFilePath = std::nullopt);
    static void requestCancel(vprefs::PreferencesStore& prefs);

    static QString statusKey(const QString& batchName);
    static QString sentKey(const QString& batchName);
    static QString totalKey(const QString& batchName);
    static QString failedKey(const QString& batchName);
    static QString errorKey(const QString& batchName);
    static QString failedFileKey(const QString& batchName);
    static QString cancelKey(const QString& batchName);
};
