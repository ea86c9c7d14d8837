/*
 * Provides the FileDialogs that fails every request. Each call returns a future that has already
 * finished with a FileDialogError.
 */
#include "platform/files/file_dialogs.h"

#include <QPromise>

namespace vfiles {

namespace {

// The future has finished before it is returned. For example, openXlsx fails with "No file dialog
// is available to open a workbook."
QFuture<std::optional<QString>> refused(const QString& what) {
    QPromise<std::optional<QString>> promise;
    QFuture<std::optional<QString>> future = promise.future();
    promise.start();
    promise.setException(std::make_exception_ptr(
        FileDialogError(QStringLiteral("No file dialog is available to ") + what + u'.')));
    promise.finish();
    return future;
}

class UnavailableFileDialogs : public FileDialogs {
  public:
    QFuture<std::optional<QString>> openXlsx() override {
        return refused(QStringLiteral("open a workbook"));
    }
    QFuture<std::optional<QString>> saveXlsx(const QString&, const QString&) override {
        return refused(QStringLiteral("save a workbook"));
    }
};

}  // namespace

std::shared_ptr<FileDialogs> unavailableFileDialogs() {
    return std::make_shared<UnavailableFileDialogs>();
}

}  // namespace vfiles
