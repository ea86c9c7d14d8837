#pragma once

#include <QFuture>
#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include "platform/providers/providers.h"

// The small right-to-left dialog that asks for an export's file name before the save dialog,
// answered without a nested event loop: the typed name trimmed (never blank), or nothing when
// the user cancels or dismisses it. `context` is the asking screen, over whose window it shows.
class ExcelFileNamePrompt {
  public:
    virtual ~ExcelFileNamePrompt() = default;
    virtual QFuture<std::optional<QString>> askFileName(QObject* context,
                                                        const QString& initialName) = 0;
};

// Fails every request: the register's default until the application sets its dialog.
std::shared_ptr<ExcelFileNamePrompt> unavailableExcelFileNamePrompt();

inline const vprov::StateProvider<std::shared_ptr<ExcelFileNamePrompt>> excelFileNamePromptProvider(
    "excelFileNamePromptProvider", [](vprov::Ref&) { return unavailableExcelFileNamePrompt(); });
