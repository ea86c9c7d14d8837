/*
 * Shows the window system's workbook dialogs without blocking. Each call builds a QFileDialog over
 * the active window, sets it up for open or save, and hands it to answered. answered opens the
 * dialog and settles a future from the dialog's finished or destroyed signal, whichever comes
 * first.
 */
#include "platform/files/qt_file_dialogs.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QPromise>
#include <QStandardPaths>

namespace vfiles {

namespace {

QString documentsFolder() {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // When the documents location is empty or missing, the dialog starts in the home folder.
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

QFileDialog* workbookDialog() {
    // The active window owns the dialog, so closing that window destroys the dialog too. With no
    // active window the dialog has no parent.
    auto* dialog = new QFileDialog(QApplication::activeWindow());
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setNameFilter(QStringLiteral("*.xlsx"));
    dialog->setDirectory(documentsFolder());
    return dialog;
}

// Shows the dialog without waiting for it; the future gets the chosen file when it is
// accepted, nothing when it is cancelled or destroyed with its parent window.
QFuture<std::optional<QString>> answered(QFileDialog* dialog) {
    // Both connections share one Answer. The given flag lets only the first of finished and
    // destroyed settle the promise, because the deleteLater after finished later fires destroyed
    // as well.
    struct Answer {
        QPromise<std::optional<QString>> promise;
        bool given = false;

        void give(std::optional<QString> path) {
            if (given) {
                return;
            }
            given = true;
            promise.addResult(std::move(path));
            promise.finish();
        }
    };
    auto answer = std::make_shared<Answer>();
    answer->promise.start();
    QObject::connect(dialog, &QDialog::finished, dialog, [dialog, answer](int result) {
        const QStringList files = dialog->selectedFiles();
        // An accepted dialog with no selected file counts as cancelled.
        answer->give(result == QDialog::Accepted && !files.isEmpty()
                         ? std::optional<QString>(files.constFirst())
                         : std::nullopt);
        dialog->deleteLater();
    });
    // This connection has no context object, so it fires however the dialog goes away. The
    // captured answer keeps the promise alive until then.
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer->give(std::nullopt); });
    // open() returns at once, unlike exec(), which would run a nested event loop.
    dialog->open();
    return answer->promise.future();
}

}  // namespace

QFuture<std::optional<QString>> QtFileDialogs::openXlsx() {
    QFileDialog* dialog = workbookDialog();
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    return answered(dialog);
}

QFuture<std::optional<QString>> QtFileDialogs::saveXlsx(const QString& title,
                                                        const QString& suggestedName) {
    QFileDialog* dialog = workbookDialog();
    dialog->setWindowTitle(title);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // A typed name "report" becomes "report.xlsx".
    dialog->setDefaultSuffix(QStringLiteral("xlsx"));
    // Clearing this option makes the dialog ask before it replaces an existing file.
    dialog->setOption(QFileDialog::DontConfirmOverwrite, false);
    dialog->selectFile(suggestedName);
    return answered(dialog);
}

}  // namespace vfiles
