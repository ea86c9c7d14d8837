/*
 * Supplies the default file-name prompt, whose every request ends at once with a file-dialog
 * error, so an export asked for before a real dialog is set fails rather than waiting.
 */
#include "src/services/excel_file_name_prompt.h"

#include <QPromise>

#include "platform/files/file_dialogs.h"

namespace {

class UnavailableExcelFileNamePrompt : public ExcelFileNamePrompt {
  public:
    QFuture<std::optional<QString>> askFileName(QObject*, const QString&) override {
        QPromise<std::optional<QString>> promise;
        // The promise is started, failed and finished before its future is returned, so the caller
        // gets an already finished future.
        promise.start();
        promise.setException(std::make_exception_ptr(
            vfiles::FileDialogError(QStringLiteral("no file name dialog was set up"))));
        promise.finish();
        return promise.future();
    }
};

}  // namespace

std::shared_ptr<ExcelFileNamePrompt> unavailableExcelFileNamePrompt() {
    return std::make_shared<UnavailableExcelFileNamePrompt>();
}
