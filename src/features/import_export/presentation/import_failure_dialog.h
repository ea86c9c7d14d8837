#pragma once

#include <QFuture>
#include <functional>
#include <memory>

#include "src/core/services/app_settings.h"
#include "src/services/import_file_failure.h"

class QWidget;
namespace vlaunch {
class UrlLauncher;
}

// Where the failure dialog's support chat goes: no button without a chat link in the settings.
struct ImportSupportChat {
    AppSettings settings;
    std::shared_ptr<vlaunch::UrlLauncher> launcher;
};

// The classified failure with its way on: close, fetch the template (when the failure offers
// it), write to support (the dialog stays), or try again. Finishes when the dialog has closed;
// the chosen action is called after that.
QFuture<void> showImportFailureDialog(QWidget* context, const ImportFileFailure& failure,
                                      std::function<void()> templateAction,
                                      std::function<void()> retryAction,
                                      const ImportSupportChat& support);
