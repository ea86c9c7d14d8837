#pragma once

#include <QByteArray>
#include <QFuture>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/failure.h"
#include "platform/files/file_dialogs.h"
#include "src/core/errors/file_write_error.h"
#include "src/services/excel_file_name_prompt.h"

// The chosen file could not be written; the file that stood there, if any, is unchanged.
class ExcelSaveError : public FileWriteError {
  public:
    explicit ExcelSaveError(QString message, QString systemReason = {},
                            vasync::WriteRefusal refusal = vasync::WriteRefusal::Other)
        : FileWriteError(std::move(message), std::move(systemReason), refusal) {}
};

// The two dialogs of the save step.
struct ExcelSaveDialogs {
    std::shared_ptr<ExcelFileNamePrompt> namePrompt;
    std::shared_ptr<vfiles::FileDialogs> fileDialogs;
};

// A name part that must not turn into folders or a name the platform refuses: each of
// \ / : * ? " < > | and every control character U+0000–U+001F becomes "_".
QString cleanExcelFileNamePart(const QString& text);

// The name dialog, then the platform's save dialog: the full path chosen, or nothing when the
// user cancels in either. The save dialog needs no screen, so it shows also when `context` went
// while the name dialog was open.
QFuture<std::optional<QString>> pickExcelSavePath(const ExcelSaveDialogs& dialogs, QObject* context,
                                                  const QString& dialogTitle,
                                                  const QString& suggestedFileName);

// Writes the bytes as the file's whole new content through a temporary file that replaces it
// only once every byte is on disk. Throws ExcelSaveError ("تعذر حفظ الملف: " and the file's
// name) and leaves the old file as it was; refuses, writing nothing, a path that reaches one of
// the program's own data files ("لا يمكن الحفظ فوق ملفات بيانات البرنامج.").
void writeExcelFile(const QString& path, const QByteArray& bytes);

// The save step of a built workbook: waits for the build (its failure comes through before any
// dialog), gives nothing when `context` is gone by then, else picks the path (`pick`) and writes
// the bytes there. All on this thread.
QFuture<std::optional<QString>> saveBuiltExcelWorkbook(
    QFuture<QByteArray> build, QObject* context,
    std::function<QFuture<std::optional<QString>>()> pick);
