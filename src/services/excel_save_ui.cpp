/*
 * Runs the asynchronous save of a built Excel workbook on the calling thread.
 * saveBuiltExcelWorkbook waits for the build, asks a caller-supplied picker for a path, then
 * writes the bytes with writeExcelFile. pickExcelSavePath is a two-stage picker: it first asks for
 * a file name, then shows the platform save dialog with that name cleaned and given the .xlsx
 * suffix. Each stage chains through continueHere and completes one shared promise with a path,
 * with nothing on cancel, or with the exception caught on the way.
 */
#include "src/services/excel_save_ui.h"

#include <QFileInfo>
#include <QPointer>
#include <QPromise>
#include <QSaveFile>
#include <cerrno>

#include "platform/async/when_finished.h"
#include "src/services/program_data_files.h"

namespace {

const QString kXlsxSuffix = QStringLiteral(".xlsx");

// Runs fn(finished future) on this thread whatever happens to any screen meanwhile.
template <class T, class F>
void continueHere(const QFuture<T>& future, F fn) {
    // The anchor is a bare QObject with no parent, so closing a screen cannot drop the
    // continuation. It is scheduled for deletion once the callback fires, and fn is moved in and
    // called from a mutable lambda.
    auto* anchor = new QObject;
    vasync::whenFinished(future, anchor, [anchor, fn = std::move(fn)](QFuture<T> finished) mutable {
        anchor->deleteLater();
        fn(finished);
    });
}

using PathPromise = std::shared_ptr<QPromise<std::optional<QString>>>;

// The promise is shared so it outlives this call and any later continuation can complete it. It is
// started at once, so its future reads as running from the start.
PathPromise startedPathPromise() {
    auto promise = std::make_shared<QPromise<std::optional<QString>>>();
    promise->start();
    return promise;
}

void finishWith(const PathPromise& promise, std::optional<QString> path) {
    promise->addResult(std::move(path));
    promise->finish();
}

// Must be called inside a catch block, since std::current_exception is null outside one; the
// stored exception is what result() later rethrows.
void finishWithCurrentFailure(const PathPromise& promise) {
    promise->setException(std::current_exception());
    promise->finish();
}

// The suffix test ignores case and runs after trimming: " Report.XLSX " keeps its own suffix as
// "Report.XLSX", while "Report" becomes "Report.xlsx".
QString withXlsxSuffix(const QString& name) {
    const QString trimmed = name.trimmed();
    return trimmed.toLower().endsWith(kXlsxSuffix) ? trimmed : trimmed + kXlsxSuffix;
}

QFuture<std::optional<QString>> _showExcelNameDialog(ExcelFileNamePrompt& prompt, QObject* context,
                                                     const QString& fileName) {
    // The name dialog shows the name without its suffix, so "a.XLSX" is offered as "a". The caller
    // adds the suffix back to whatever the user types.
    QString initial = fileName;
    if (initial.toLower().endsWith(kXlsxSuffix)) {
        initial.chop(kXlsxSuffix.size());
    }
    return prompt.askFileName(context, initial);
}

}  // namespace

QString cleanExcelFileNamePart(const QString& text) {
    static const QString refused = QStringLiteral("\\/:*?\"<>|");
    QString cleaned = text;
    for (QChar& c : cleaned) {
        if (c.unicode() < 0x20 || refused.contains(c)) {
            c = QLatin1Char('_');
        }
    }
    return cleaned;
}

// Every failure, including missing dialogs, goes onto the promise instead of leaving this call, so
// the caller always gets a future. Each branch completes the promise exactly once.
QFuture<std::optional<QString>> pickExcelSavePath(const ExcelSaveDialogs& dialogs, QObject* context,
                                                  const QString& dialogTitle,
                                                  const QString& suggestedFileName) {
    const PathPromise promise = startedPathPromise();
    try {
        if (!dialogs.namePrompt || !dialogs.fileDialogs) {
            throw vfiles::FileDialogError(QStringLiteral("no save dialogs were set up"));
        }
        const QString name = withXlsxSuffix(suggestedFileName);
        continueHere(_showExcelNameDialog(*dialogs.namePrompt, context, name),
                     [promise, dialogs, dialogTitle](QFuture<std::optional<QString>> typedName) {
                         try {
                             // result() rethrows a failure of the name dialog, and the surrounding
                             // catch puts it on the promise.
                             const std::optional<QString> typed = typedName.result();
                             if (!typed) {
                                 finishWith(promise, std::nullopt);
                                 return;
                             }
                             // The typed name is trimmed, cleaned and given the suffix: " a/b "
                             // becomes "a_b.xlsx".
                             const QString offered =
                                 withXlsxSuffix(cleanExcelFileNamePart(typed->trimmed()));
                             continueHere(dialogs.fileDialogs->saveXlsx(dialogTitle, offered),
                                          [promise](QFuture<std::optional<QString>> path) {
                                              try {
                                                  finishWith(promise, path.result());
                                              } catch (...) {
                                                  finishWithCurrentFailure(promise);
                                              }
                                          });
                         } catch (...) {
                             finishWithCurrentFailure(promise);
                         }
                     });
    } catch (...) {
        finishWithCurrentFailure(promise);
    }
    return promise->future();
}

void writeExcelFile(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // Called right after the call that failed, while errno is still that call's.
    const auto failed = [&path, &file] {
        const int systemError = vasync::lastSystemError();
        return ExcelSaveError(QStringLiteral("تعذر حفظ الملف: ") + QFileInfo(path).fileName(),
                              file.errorString(), vasync::writeRefusalOf(systemError));
    };
    // The data-file check comes before the file is opened, so a refused path is never touched.
    if (isProgramDataFile(path)) {
        throw ExcelSaveError(QStringLiteral("لا يمكن الحفظ فوق ملفات بيانات البرنامج."));
    }
    // A save that cannot take the temporary file's way must fail, not truncate the old file.
    file.setDirectWriteFallback(false);
    // errno is cleared before each call so that a failure the system did not report reads as 0.
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        throw failed();
    }
    // A short write sets no error, and commit() would still put the cut file in place; the
    // write of the rest tells why (a full disk, the file-size limit).
    qint64 written = 0;
    // The loop runs until every byte is written; a write that returns 0 or -1 ends it with an
    // error instead of repeating forever.
    while (written < bytes.size()) {
        errno = 0;
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0) {
            // The error is captured before cancelWriting, which discards the temporary file and
            // leaves any old file as it was.
            const ExcelSaveError error = failed();
            file.cancelWriting();
            throw error;
        }
        written += n;
    }
    errno = 0;
    // commit() puts the temporary file in place of the target, and only here does the old content
    // change.
    if (!file.commit()) {
        throw failed();
    }
}

// A build failure or a failed write ends the promise with that exception. A cancelled pick writes
// nothing and ends it with no value.
QFuture<std::optional<QString>> saveBuiltExcelWorkbook(
    QFuture<QByteArray> build, QObject* context,
    std::function<QFuture<std::optional<QString>>()> pick) {
    const PathPromise promise = startedPathPromise();
    // hasContext is kept apart from the QPointer: a null context means there is no screen to
    // watch, while a QPointer that has become null means the screen was destroyed.
    const bool hasContext = context != nullptr;
    continueHere(build, [promise, hasContext, screen = QPointer<QObject>(context),
                         pick = std::move(pick)](QFuture<QByteArray> built) {
        try {
            // result() rethrows a build failure before the screen check and before any dialog.
            const QByteArray bytes = built.result();
            if (hasContext && !screen) {
                finishWith(promise, std::nullopt);
                return;
            }
            // The bytes are copied into the write step; a pick with no path skips the write and
            // passes that empty result on.
            continueHere(pick(), [promise, bytes](QFuture<std::optional<QString>> picked) {
                try {
                    const std::optional<QString> path = picked.result();
                    if (path) {
                        writeExcelFile(*path, bytes);
                    }
                    finishWith(promise, path);
                } catch (...) {
                    finishWithCurrentFailure(promise);
                }
            });
        } catch (...) {
            finishWithCurrentFailure(promise);
        }
    });
    return promise->future();
}
