#pragma once

#include <QHash>
#include <QVector>
#include <memory>
#include <optional>

#include "platform/xlsx/xlsx_reader.h"

// One row's cells, index = column; an empty cell is absent.
using ExcelRow = QVector<std::optional<vxlsx::XlsxCell>>;

// Rows of one decoded sheet on demand, each read at most once. Construction applies the import's
// sheet limits (throws their messages).
class ExcelSheetRowReader {
  public:
    ExcelSheetRowReader(std::shared_ptr<const vxlsx::XlsxWorkbook> workbook, int sheetIndex);

    const vxlsx::XlsxSheet& sheet() const;
    int rowCount() const { return _rowCount; }
    // Exactly columnCount entries (at least one) for a row inside the sheet; empty outside it.
    ExcelRow rowAt(int index);

  private:
    static ExcelRow _readRow(const vxlsx::XlsxSheet& sheet, int index);

    std::shared_ptr<const vxlsx::XlsxWorkbook> _workbook;
    int _sheetIndex;
    int _rowCount;
    QHash<int, ExcelRow> _cache;
};
