/*
 * Builds the cell styles of the workbook's right-to-left sheets and writes rows with them through
 * the vxlsx writer. The title, column header, hint and data styles all start from one
 * right-aligned base. Rows are written cell by cell, and a title is merged across the table's
 * columns. retainOnlyNamedSheet makes sure the workbook holds just the named sheet before writing.
 */
#include "src/services/excel_arabic_sheet_styles.h"

using vxlsx::XlsxBorder;
using vxlsx::XlsxCellStyle;
using vxlsx::XlsxHorizontalAlign;
using vxlsx::XlsxVerticalAlign;

namespace {

// Every style starts from this base, right-aligned and vertically centred to suit right-to-left
// text.
XlsxCellStyle rightAligned() {
    XlsxCellStyle style;
    style.horizontal = XlsxHorizontalAlign::right;
    style.vertical = XlsxVerticalAlign::center;
    return style;
}

}  // namespace

XlsxCellStyle ExcelArabicSheetStyles::titleCellStyle() {
    XlsxCellStyle style = rightAligned();
    style.bold = true;
    style.fontSize = 13;
    style.fontColor = 0xFFFFFF;
    style.fill = 0x1976D2;
    style.border = XlsxBorder::thin;
    style.borderColor = 0x0D47A1;
    return style;
}

XlsxCellStyle ExcelArabicSheetStyles::columnHeaderCellStyle() {
    XlsxCellStyle style = rightAligned();
    style.bold = true;
    style.fontSize = 12;
    style.fontColor = 0x0D47A1;
    style.fill = 0xB3E5FC;
    style.border = XlsxBorder::medium;
    style.borderColor = 0x1976D2;
    return style;
}

XlsxCellStyle ExcelArabicSheetStyles::hintCellStyle() {
    XlsxCellStyle style = rightAligned();
    style.italic = true;
    style.fontSize = 11;
    style.fontColor = 0x616161;
    style.fill = 0xF5F5F5;
    // Wrapping keeps long hints inside their cell's width instead of spilling across the cells
    // beside them.
    style.wrap = true;
    return style;
}

XlsxCellStyle ExcelArabicSheetStyles::dataCellStyle() {
    XlsxCellStyle style = rightAligned();
    style.border = XlsxBorder::thin;
    style.borderColor = 0xD6D6D6;
    return style;
}

void ExcelArabicSheetStyles::writeStyledRow(vxlsx::XlsxWriter& writer,
                                            vxlsx::XlsxWriter::Sheet sheet, int rowIndex,
                                            const QVector<vxlsx::XlsxValue>& values,
                                            const XlsxCellStyle& style) {
    // Values go one per cell from column 0, all in the same style; an empty list writes nothing.
    for (int column = 0; column < values.size(); ++column) {
        writer.write(sheet, rowIndex, column, values.at(column), style);
    }
}

void ExcelArabicSheetStyles::writeMergedTitleRow(vxlsx::XlsxWriter& writer,
                                                 vxlsx::XlsxWriter::Sheet sheet, int rowIndex,
                                                 const QString& text, int columnCount,
                                                 const XlsxCellStyle& style) {
    // No columns writes nothing.
    if (columnCount <= 0) {
        return;
    }
    // A single column gets a plain cell, since there is no range to merge.
    if (columnCount == 1) {
        writer.writeText(sheet, rowIndex, 0, text, style);
        return;
    }
    // The merged range covers columns 0 to columnCount - 1, so 4 columns give 0 to 3.
    writer.mergeRow(sheet, rowIndex, 0, columnCount - 1, text, style);
}

vxlsx::XlsxWriter::Sheet ExcelArabicSheetStyles::retainOnlyNamedSheet(vxlsx::XlsxWriter& writer,
                                                                      const QString& sheetName) {
    const QStringList names = writer.sheetNames();
    // An empty workbook gets the sheet added.
    if (names.isEmpty()) {
        return writer.addSheet(sheetName);
    }
    // A workbook holding exactly this sheet returns index 0, its only sheet.
    if (names == QStringList{sheetName}) {
        return 0;
    }
    // libxlsxwriter cannot take a sheet out again: a workbook that already holds others is a
    // caller's mistake, never a workbook with extra sheets.
    throw vxlsx::XlsxWriteError(QStringLiteral("the workbook already holds other sheets than ") +
                                sheetName);
}
