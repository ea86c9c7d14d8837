/*
 * Plain value types passed between the SMS batch controller, its store and its screen.
 */
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <optional>

struct SmsRecipientInput {
    qint64 familyId = 0;
    QString headName;
    std::optional<QString> phone;
    std::optional<QString> altPhone;
};

struct SmsExcludedRecipient {
    QString headName;
    // The normalised number for a repeat, the text that was tried for an invalid one.
    QString phone;
    QString reason;

    bool operator==(const SmsExcludedRecipient&) const = default;
};

struct SmsBatchPlan {
    QStringList numbers;
    QList<SmsExcludedRecipient> excluded;
};

struct SmsStartResult {
    bool started = false;
    QString message;
    int queued = 0;
    int total = 0;
};

struct SmsBatchSnapshot {
    // Stays "idle" when the store holds no status.
    QString status = QStringLiteral("idle");
    qint64 sent = 0;
    qint64 total = 0;
    QStringList failedNumbers;
    std::optional<QString> error;
    std::optional<QString> failedFilePath;

    // Only the exact status "running" counts as running.
    bool isRunning() const { return status == QLatin1String("running"); }
    // Defaulted equality lets two snapshots be compared field by field.
    bool operator==(const SmsBatchSnapshot&) const = default;
};
