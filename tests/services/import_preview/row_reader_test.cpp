/*
 * Checks how ExcelSheetRowReader turns a decoded workbook sheet into rows. Every row is padded
 * with absent cells to the sheet's width, and rows past either end come back empty. Reading a row
 * twice gives the same cells. A sheet beyond the size limits is refused with a failure as soon as
 * the reader is built.
 */
#include <gtest/gtest.h>

#include "platform/xlsx/xlsx_reader.h"
#include "src/services/excel_import_messages.h"
#include "src/services/excel_sheet_row_reader.h"
#include "tests/support/xlsx_test_package.h"

using testsupport::XlsxTestCell;
using testsupport::XlsxTestPackage;

namespace {

// Decodes the package's bytes into a shared workbook, the form the reader is built from.
std::shared_ptr<const vxlsx::XlsxWorkbook> decoded(const XlsxTestPackage& package) {
    return std::make_shared<const vxlsx::XlsxWorkbook>(vxlsx::readXlsxWorkbook(package.bytes()));
}

}  // namespace

TEST(ExcelSheetRowReader, EveryRowHasOneEntryPerColumnOfTheSheet) {
    ExcelSheetRowReader reader(decoded(XlsxTestPackage().sheet(
                                   QStringLiteral("الأسر"),
                                   {{XlsxTestCell("أ"), XlsxTestCell(), XlsxTestCell("ج")},
                                    {},
                                    {XlsxTestCell(), XlsxTestCell(), XlsxTestCell(), XlsxTestCell(),
                                     XlsxTestCell(), XlsxTestCell(), XlsxTestCell(7)}})),
                               0);
    // The blank middle row still counts, so the count is 3 and not 2.
    ASSERT_EQ(reader.rowCount(), 3);
    const ExcelRow first = reader.rowAt(0);
    // The width is 7, set by the third row's last cell, so the first row's three cells are padded
    // to seven.
    ASSERT_EQ(first.size(), 7);
    EXPECT_EQ(first.at(0)->text, QStringLiteral("أ"));
    EXPECT_FALSE(first.at(1).has_value());
    EXPECT_EQ(first.at(2)->text, QStringLiteral("ج"));
    for (int column = 3; column < 7; ++column) {
        EXPECT_FALSE(first.at(column).has_value()) << column;
    }
    // The blank row becomes seven absent cells rather than an empty row.
    EXPECT_EQ(reader.rowAt(1), ExcelRow(7));
    EXPECT_EQ(reader.rowAt(2).size(), 7);
    EXPECT_EQ(reader.rowAt(2).at(6)->number, 7);
    EXPECT_EQ(reader.rowAt(0), first);
}

TEST(ExcelSheetRowReader, RowsOutsideTheSheetAreEmpty) {
    ExcelSheetRowReader reader(
        decoded(XlsxTestPackage().sheet(QStringLiteral("الأسر"), {{XlsxTestCell("أ")}})), 0);
    EXPECT_EQ(reader.rowAt(0).size(), 1);
    // Index 1 is one past the last row; both it and -1 give an empty row rather than failing.
    EXPECT_TRUE(reader.rowAt(1).isEmpty());
    EXPECT_TRUE(reader.rowAt(-1).isEmpty());

    ExcelSheetRowReader empty(decoded(XlsxTestPackage().sheet(QStringLiteral("فارغة"), {})), 0);
    EXPECT_EQ(empty.rowCount(), 0);
    EXPECT_TRUE(empty.rowAt(0).isEmpty());
}

TEST(ExcelSheetRowReader, ASheetBeyondTheLimitsIsRefused) {
    testsupport::XlsxTestSheet wide;
    wide.name = QStringLiteral("عريضة");
    wide.xml = QStringLiteral(
        "<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<sheetData><row r=\"2\"><c r=\"IW2\"><v>1</v></c></row></sheetData></worksheet>");
    const auto workbook = decoded(XlsxTestPackage().sheet(wide));
    try {
        // The reader refuses the sheet in its constructor, so reaching the next line means the
        // sheet was accepted.
        ExcelSheetRowReader reader(workbook, 0);
        FAIL() << "taken";
    } catch (const vasync::Failure& failure) {
        EXPECT_EQ(failure.text(),
                  QStringLiteral("Exception: ") + excelimport::sheetTooLarge(2, 257));
    }
}
