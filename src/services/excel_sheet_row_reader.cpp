/*
 * Reads the rows of one sheet of a decoded workbook lazily and caches each row by its index. The
 * constructor checks that the sheet exists and applies the import's size limits. rowAt then pads
 * or trims each row it reads to the sheet's column count before caching it.
 */
#include "src/services/excel_sheet_row_reader.h"

#include <algorithm>
#include <utility>

#include "src/core/errors/rule_error.h"
#include "src/services/excel_import_messages.h"
#include "src/services/xlsx_import_sanitizer.h"

namespace {

// An absent workbook or an index outside the sheet list throws the sheet-missing RuleError.
const vxlsx::XlsxSheet& sheetOf(const std::shared_ptr<const vxlsx::XlsxWorkbook>& workbook,
                                int sheetIndex) {
    if (!workbook || sheetIndex < 0 || sheetIndex >= workbook->sheets.size()) {
        throw RuleError(excelimport::kSheetMissing);
    }
    return workbook->sheets.at(sheetIndex);
}

}  // namespace

// The header declares _workbook and _sheetIndex before _rowCount, so both are already set when
// sheetOf runs in _rowCount's initializer.
ExcelSheetRowReader::ExcelSheetRowReader(std::shared_ptr<const vxlsx::XlsxWorkbook> workbook,
                                         int sheetIndex)
    : _workbook(std::move(workbook)),
      _sheetIndex(sheetIndex),
      _rowCount(sheetOf(_workbook, _sheetIndex).rowCount()) {
    assertImportSheetWithinLimits(sheet().columnCount(), _rowCount);
}

const vxlsx::XlsxSheet& ExcelSheetRowReader::sheet() const {
    return sheetOf(_workbook, _sheetIndex);
}

// Indexes outside 0 to _rowCount - 1 return an empty row without touching the sheet or the cache.
ExcelRow ExcelSheetRowReader::rowAt(int index) {
    if (index < 0 || index >= _rowCount) {
        return {};
    }
    const auto cached = _cache.constFind(index);
    if (cached != _cache.constEnd()) {
        return cached.value();
    }
    ExcelRow row = _readRow(sheet(), index);
    _cache.insert(index, row);
    return row;
}

ExcelRow ExcelSheetRowReader::_readRow(const vxlsx::XlsxSheet& sheet, int index) {
    if (sheet.rowCount() == 0) {
        return {};
    }
    // A sheet that reports no columns still gives rows one cell wide. resize pads missing trailing
    // cells with empty optionals and cuts longer rows.
    const int width = std::max(sheet.columnCount(), 1);
    ExcelRow row = sheet.row(index);
    row.resize(width);
    return row;
}
