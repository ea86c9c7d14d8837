/*
 * Opens the Excel name dialog over the window of the nearest widget among the context and its
 * parents, or over no window when none is a widget.
 */
#include "src/core/widgets/qt_excel_file_name_prompt.h"

#include <QWidget>

#include "src/core/widgets/excel_name_dialog.h"

QFuture<std::optional<QString>> QtExcelFileNamePrompt::askFileName(QObject* context,
                                                                   const QString& initialName) {
    QWidget* screen = nullptr;
    for (QObject* o = context; o && !screen; o = o->parent()) {
        screen = qobject_cast<QWidget*>(o);
    }
    return ExcelNameDialog::askAsync(screen ? screen->window() : nullptr, initialName);
}
