#pragma once

#include <QFuture>
#include <QString>
#include <memory>
#include <optional>

#include "platform/async/failure.h"
#include "platform/providers/providers.h"

namespace vfiles {

// No dialog can be shown (no window system, or none was set up for this run).
class FileDialogError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// The platform's open and save dialogs for workbooks, answered without a nested event loop:
// the future finishes with the chosen path, or with nothing when the user cancels.
class FileDialogs {
  public:
    virtual ~FileDialogs() = default;
    // One existing "*.xlsx" file.
    virtual QFuture<std::optional<QString>> openXlsx() = 0;
    // A place to save a "*.xlsx" file: `title` on the dialog, `suggestedName` in the documents
    // folder; ".xlsx" is added when the user types none, and replacing a file asks first.
    virtual QFuture<std::optional<QString>> saveXlsx(const QString& title,
                                                     const QString& suggestedName) = 0;
};

// Fails every request: the register's default until the application sets the dialogs of its
// window system (tests set scripted ones).
std::shared_ptr<FileDialogs> unavailableFileDialogs();

}  // namespace vfiles

inline const vprov::StateProvider<std::shared_ptr<vfiles::FileDialogs>> fileDialogsProvider(
    "fileDialogsProvider", [](vprov::Ref&) { return vfiles::unavailableFileDialogs(); });
