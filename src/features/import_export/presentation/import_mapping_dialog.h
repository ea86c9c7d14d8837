#pragma once

#include <QDialog>
#include <QFuture>
#include <QHash>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

#include "src/services/excel_import_service.h"

class KeepValueComboBox;
class QLabel;
class QVBoxLayout;
class QWidget;

// What the mapping dialog was closed with.
struct ImportDialogResult {
    QString sheetName;
    int headerRowIndex = 0;  // 0-based
    ExcelColumnMapping mapping;
    ExcelImportMode mode = ExcelImportMode::upsert;
};

// The sheet, the header row, the column of each family field and the mode of one import. A
// sheet chosen anew is previewed again (its failure keeps the earlier preview); the dialog only
// closes with both the head's name and id mapped.
class ImportMappingDialog : public QDialog {
    Q_OBJECT
  public:
    // "غير مربوط" outside the labels; a blank header reads as its column.
    static QString headerLabel(const QStringList& headerLabels, int columnIndex);

    ImportMappingDialog(std::shared_ptr<const ExcelImportService> service, PickedExcelFile file,
                        ExcelSheetPreview preview, QWidget* parent);

    // Window-modal over the screen's window; nothing when cancelled or dismissed. The warning
    // about fields that share a column shows on `screen`.
    static QFuture<std::optional<ImportDialogResult>> askAsync(
        QWidget* screen, std::shared_ptr<const ExcelImportService> service, PickedExcelFile file,
        ExcelSheetPreview preview);

    std::optional<ImportDialogResult> result() const { return _result; }
    const ExcelColumnMapping& mapping() const { return _mapping; }

  private:
    void _chooseSheet(const QString& sheetName);
    void _buildFields();
    void _refreshChips();
    void _mapField(ImportField field, int columnIndex);
    void _confirm();

    std::shared_ptr<const ExcelImportService> _service;
    PickedExcelFile _file;
    ExcelSheetPreview _preview;
    QString _sheetName;
    ExcelImportMode _mode = ExcelImportMode::upsert;
    ExcelColumnMapping _mapping;
    std::optional<ImportDialogResult> _result;

    QLabel* _headerRow = nullptr;
    QWidget* _chips = nullptr;
    QWidget* _fields = nullptr;
    QVBoxLayout* _fieldsLayout = nullptr;
    QHash<ImportField, QLabel*> _mappedLines;
};
