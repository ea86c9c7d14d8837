/*
 * Checks the sheet-size gate assertImportSheetWithinLimits(columns, rows). testsupport::failureOf
 * turns what the gate throws into "Exception: " plus the message, or "<no failure>" when nothing
 * is thrown.
 */
#include <gtest/gtest.h>

#include "src/services/excel_import_messages.h"
#include "src/services/xlsx_import_sanitizer.h"
#include "tests/support/failures.h"

namespace {

TEST(SheetLimitsTest, RowsColumnsAndCells) {
    const QString none = QStringLiteral("<no failure>");
    const QString tooMuch = QStringLiteral("Exception: ") + excelimport::kTooMuchData;
    const auto tooLarge = [](int rows, int columns) {
        return QStringLiteral("Exception: ") + excelimport::sheetTooLarge(rows, columns);
    };
    // The cases put the limits at 256 columns, 15000 rows and 600000 cells. Going past either
    // dimension gives sheetTooLarge; otherwise going past the cell count gives kTooMuchData. For
    // example, 256 × 2343 = 599808 passes, while 256 × 2344 = 600064 fails.
    const struct {
        int columns;
        int rows;
        QString failure;
    } cases[] = {
        {0, 0, none},
        {20, 15000, none},
        {40, 15000, none},  // exactly 600000 cells
        {41, 15000, tooMuch},
        {256, 2343, none},  // 599808
        {256, 2344, tooMuch},
        {256, 15000, tooMuch},
        {257, 1, tooLarge(1, 257)},
        {1, 15001, tooLarge(15001, 1)},
        {300, 20000, tooLarge(20000, 300)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.columns << " × " << c.rows);
        EXPECT_EQ(testsupport::failureOf([&] { assertImportSheetWithinLimits(c.columns, c.rows); }),
                  c.failure);
    }
}

TEST(SheetLimitsTest, TheTooLargeMessageNamesRowsThenColumns) {
    // The call takes columns first, but the message names 15001 rows before 3 columns.
    EXPECT_EQ(testsupport::failureOf([] { assertImportSheetWithinLimits(3, 15001); }),
              QStringLiteral("Exception: الورقة كبيرة جداً (15001 صف × 3 عمود). قسّم الملف أو احذف "
                             "الصفوف الفارغة ثم أعد المحاولة."));
}

}  // namespace
