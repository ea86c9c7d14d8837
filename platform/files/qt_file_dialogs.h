#pragma once

#include "platform/files/file_dialogs.h"

namespace vfiles {

// The window system's dialogs, for the UI thread: each one window-modal over the active window
// (the native one where the platform has it), the future answered when it closes.
class QtFileDialogs : public FileDialogs {
  public:
    QFuture<std::optional<QString>> openXlsx() override;
    QFuture<std::optional<QString>> saveXlsx(const QString& title,
                                             const QString& suggestedName) override;
};

}  // namespace vfiles
