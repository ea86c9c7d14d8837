/*
 * Maps a caught failure to a kind the user can act on and to a short Arabic explanation.
 * failureKindOf rethrows the exception to match its type. Sqlite errors and write refusals then
 * map to a kind through switches, and failureExplanation turns a kind into text. A failure with no
 * known kind gives nullopt, and the error overload then gives an empty string, so callers can fall
 * back to their own text.
 */
#include "src/core/errors/failure_explanation.h"

#include "platform/prefs/preferences_error.h"
#include "platform/sqlite/sqlite_error.h"
#include "src/core/errors/file_write_error.h"

namespace {

std::optional<FailureKind> kindOfSqliteError(const vsql::SqliteError& e) {
    // Constraint and Other carry no advice for the user and give nullopt.
    switch (e.kind()) {
        case vsql::SqliteError::Kind::MissingReference:
            return FailureKind::RowChanged;
        case vsql::SqliteError::Kind::DiskFull:
            return FailureKind::DiskFull;
        case vsql::SqliteError::Kind::ReadOnly:
            return FailureKind::ReadOnly;
        case vsql::SqliteError::Kind::Busy:
            return FailureKind::Busy;
        case vsql::SqliteError::Kind::Damaged:
            return FailureKind::Damaged;
        case vsql::SqliteError::Kind::Constraint:
        case vsql::SqliteError::Kind::Other:
            return std::nullopt;
    }
    // Reached only by a value outside the listed kinds.
    return std::nullopt;
}

std::optional<FailureKind> kindOfRefusal(vasync::WriteRefusal refusal) {
    switch (refusal) {
        case vasync::WriteRefusal::ReadOnly:
            return FailureKind::ReadOnly;
        case vasync::WriteRefusal::NoSpace:
            return FailureKind::DiskFull;
        case vasync::WriteRefusal::Other:
            return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

std::optional<FailureKind> failureKindOf(const std::exception_ptr& error) {
    if (!error) {
        return std::nullopt;
    }
    try {
        // Rethrowing is how the stored exception's type is found; each catch then picks its
        // mapping.
        std::rethrow_exception(error);
    } catch (const vsql::SqliteError& e) {
        return kindOfSqliteError(e);
    } catch (const vprefs::PreferencesError& e) {
        // A preferences refusal always gets a kind: Other becomes PreferencesNotWritable, and
        // NoSpace still becomes DiskFull.
        return kindOfRefusal(e.refusal()).value_or(FailureKind::PreferencesNotWritable);
    } catch (const FileWriteError& e) {
        // Unlike preferences, a file write refusal of kind Other gives no kind.
        return kindOfRefusal(e.refusal());
    } catch (...) {
        // Any other exception type has no explanation.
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
    // Reached only by a value outside FailureKind's enumerators; the empty text means the same as
    // no explanation.
    return {};
}

QString failureExplanation(const std::exception_ptr& error) {
    const std::optional<FailureKind> kind = failureKindOf(error);
    // For example, a SqliteError of kind Busy gives the busy-database text, while a
    // std::runtime_error gives an empty string.
    return kind ? failureExplanation(*kind) : QString();
}
