#pragma once

#include <QString>
#include <QVector>

#include "platform/xlsx/xlsx_writer.h"

// The one look of every workbook written for the user: right-to-left sheets, a merged title
// row, a header row and bordered data cells, all aligned to the right.
class ExcelArabicSheetStyles {
  public:
    static vxlsx::XlsxCellStyle titleCellStyle();
    static vxlsx::XlsxCellStyle columnHeaderCellStyle();
    static vxlsx::XlsxCellStyle hintCellStyle();
    static vxlsx::XlsxCellStyle dataCellStyle();

    // Value i into column i of the row, each in the style.
    static void writeStyledRow(vxlsx::XlsxWriter& writer, vxlsx::XlsxWriter::Sheet sheet,
                               int rowIndex, const QVector<vxlsx::XlsxValue>& values,
                               const vxlsx::XlsxCellStyle& style);

    // The text over the first columnCount columns of the row: nothing for none, one cell for
    // one, otherwise one merged cell, every cell of it in `style` (the title style unless the
    // row is to end in another).
    static void writeMergedTitleRow(vxlsx::XlsxWriter& writer, vxlsx::XlsxWriter::Sheet sheet,
                                    int rowIndex, const QString& text, int columnCount,
                                    const vxlsx::XlsxCellStyle& style = titleCellStyle());

    // The named sheet, the workbook's only one. A new workbook has no sheet, so this adds it.
    static vxlsx::XlsxWriter::Sheet retainOnlyNamedSheet(vxlsx::XlsxWriter& writer,
                                                         const QString& sheetName);
};
