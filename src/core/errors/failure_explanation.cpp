#include "src/core/errors/failure_explanation.h"

#include <sqlite3.h>

#include <QStringList>

#include "platform/prefs/preferences_error.h"
#include "platform/sqlite/sqlite_error.h"
#include "src/core/errors/file_write_error.h"

namespace {

std::optional<FailureKind> kindOfSqliteCode(const vsql::SqliteError& e) {
    if (e.code() == SQLITE_CONSTRAINT_FOREIGNKEY) {
        return FailureKind::RowChanged;
    }
    // A write the system refused (past the file-size limit, over a quota) comes back as a write
    // error, where a full disk comes back as SQLITE_FULL.
    if (e.code() == SQLITE_IOERR_WRITE) {
        return FailureKind::DiskFull;
    }
    switch (e.primaryCode()) {
        case SQLITE_READONLY:
            return FailureKind::ReadOnly;
        case SQLITE_FULL:
            return FailureKind::DiskFull;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            return FailureKind::Busy;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            return FailureKind::Damaged;
        default:
            return std::nullopt;
    }
}

// The system's reason in words (strerror's): a full disk or file-size limit, a write refused.
std::optional<FailureKind> kindOfSystemReason(const QString& text) {
    static const QStringList readOnly = {QStringLiteral("Permission denied"),
                                         QStringLiteral("Read-only file system")};
    static const QStringList full = {QStringLiteral("No space left on device"),
                                     QStringLiteral("File too large"),
                                     QStringLiteral("Disk quota exceeded")};
    const auto mentions = [&text](const QStringList& reasons) {
        for (const QString& reason : reasons) {
            if (text.contains(reason, Qt::CaseInsensitive)) {
                return true;
            }
        }
        return false;
    };
    if (mentions(full)) {
        return FailureKind::DiskFull;
    }
    if (mentions(readOnly)) {
        return FailureKind::ReadOnly;
    }
    return std::nullopt;
}

// The preferences error carries only the system's reason in words.
FailureKind kindOfPreferencesText(const QString& text) {
    return kindOfSystemReason(text).value_or(FailureKind::PreferencesNotWritable);
}

}  // namespace

std::optional<FailureKind> failureKindOf(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        std::rethrow_exception(error);
    } catch (const vsql::SqliteError& e) {
        return kindOfSqliteCode(e);
    } catch (const vprefs::PreferencesError& e) {
        return kindOfPreferencesText(e.text());
    } catch (const FileWriteError& e) {
        return kindOfSystemReason(e.systemReason());
    } catch (...) {
        return std::nullopt;
    }
}

QString failureExplanation(FailureKind kind) {
    switch (kind) {
        case FailureKind::ReadOnly:
            return QStringLiteral("الملف أو مجلده للقراءة فقط؛ تحقق من صلاحيات الكتابة عليهما.");
        case FailureKind::DiskFull:
            return QStringLiteral(
                "لا توجد مساحة كافية لحفظ البيانات؛ أفرغ مساحة على القرص ثم أعد المحاولة.");
        case FailureKind::Busy:
            return QStringLiteral(
                "قاعدة البيانات مستخدمة في نسخة أخرى من البرنامج؛ أغلقها ثم أعد المحاولة.");
        case FailureKind::Damaged:
            return QStringLiteral("ملف قاعدة البيانات تالف أو ليس من ملفات هذا البرنامج.");
        case FailureKind::PreferencesNotWritable:
            return QStringLiteral(
                "تعذر حفظ الإعدادات؛ تحقق من أن مجلد الإعدادات موجود وقابل للكتابة.");
        case FailureKind::RowChanged:
            return QStringLiteral(
                "حُذف السجل أو تغيّر في هذه الأثناء؛ أعد فتح الشاشة ثم حاول مرة أخرى.");
    }
    return {};
}

QString failureExplanation(const std::exception_ptr& error) {
    const std::optional<FailureKind> kind = failureKindOf(error);
    return kind ? failureExplanation(*kind) : QString();
}
