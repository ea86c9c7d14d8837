#pragma once

#include "src/services/excel_file_name_prompt.h"

// The name dialog of the save step as an ExcelNameDialog over the asking screen's window.
class QtExcelFileNamePrompt : public ExcelFileNamePrompt {
  public:
    QFuture<std::optional<QString>> askFileName(QObject* context,
                                                const QString& initialName) override;
};
