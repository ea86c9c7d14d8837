/*
 * Reads spreadsheet files saved by outside tools from the fixture directory and compares every
 * sheet with a hand-written expectation: its name, its row and column counts, and each cell of
 * each row. The fixture helper loads the bytes, readXlsxWorkbook parses them, and the
 * parameterized test walks sheets and rows in step with the ExpectedSheet entries. Two of the
 * files share kOpenpyxlSheets, so both must read to the same content. Cells are std::optional
 * values, with none marking a position that holds no value, and describe turns a cell into text
 * for failure messages.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <ostream>

#include "platform/xlsx/xlsx_reader.h"

namespace {

using vxlsx::XlsxCell;
using Row = QVector<std::optional<XlsxCell>>;
using Cell = std::optional<XlsxCell>;

// Each helper builds an expected cell of one kind and leaves the fields that kind does not use
// empty, zero or false.
Cell text(const QString& value) { return XlsxCell{XlsxCell::Kind::Text, value, 0, false}; }
Cell number(double value) { return XlsxCell{XlsxCell::Kind::Number, {}, value, false}; }
Cell boolean(bool value) { return XlsxCell{XlsxCell::Kind::Boolean, {}, 0, value}; }
const Cell none;

// Describes one sheet as it should read. rows and columns are the counts the sheet reports, and
// they can exceed the length of any single row because each row ends at its last cell with a
// value.
struct ExpectedSheet {
    QString name;
    int rows;
    int columns;
    QVector<Row> content;  // every row, index = row
};

// A fixture file name under the fixture directory, with its sheets in workbook order.
struct FixtureCase {
    const char* file;
    QVector<ExpectedSheet> sheets;
};

// Lets googletest print a case as its file name instead of raw bytes when a parameterized test
// fails.
void PrintTo(const FixtureCase& c, std::ostream* out) { *out << c.file; }

// When the file cannot be opened, this records a non-fatal failure and returns empty bytes, and
// the test carries on with that empty input.
QByteArray fixture(const char* name) {
    QFile file(QStringLiteral(VELMORA_XLSX_FIXTURES "/") + QString::fromLatin1(name));
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot open " << name;
        return {};
    }
    return file.readAll();
}

std::string describe(const Cell& cell) {
    if (!cell) {
        return "none";
    }
    // The array is indexed by the kind's integer value, so its order has to follow the declaration
    // order of XlsxCell::Kind.
    static const char* kinds[] = {"Text", "Boolean", "Error", "Date", "Number"};
    return std::string(kinds[int(cell->kind)]) + "(" + cell->text.toStdString() + ", " +
           std::to_string(cell->number) + ", " + std::to_string(cell->boolean) + ")";
}

class ReaderFixture : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(ReaderFixture, ReadsEverySheetAsSaved) {
    const FixtureCase& c = GetParam();
    const vxlsx::XlsxWorkbook workbook = vxlsx::readXlsxWorkbook(fixture(c.file));
    // ASSERT stops the test on a count mismatch, which keeps the shared index s in range for both
    // lists.
    ASSERT_EQ(workbook.sheets.size(), c.sheets.size());
    for (qsizetype s = 0; s < c.sheets.size(); ++s) {
        const vxlsx::XlsxSheet& sheet = workbook.sheets[s];
        const ExpectedSheet& expected = c.sheets[s];
        EXPECT_EQ(sheet.name, expected.name);
        EXPECT_EQ(sheet.rowCount(), expected.rows) << expected.name.toStdString();
        EXPECT_EQ(sheet.columnCount(), expected.columns) << expected.name.toStdString();
        for (int r = 0; r < expected.rows; ++r) {
            const Row actual = sheet.row(r);
            // QVector::value gives an empty row past the end of content, so trailing empty rows
            // could be left out of an expectation.
            const Row want = expected.content.value(r);
            // Row length must match exactly. The title row of the first expected sheet holds one
            // cell although the sheet reports six columns, because rows end at their last cell
            // with a value.
            ASSERT_EQ(actual.size(), want.size()) << expected.name.toStdString() << " row " << r;
            for (qsizetype col = 0; col < want.size(); ++col) {
                EXPECT_EQ(actual[col], want[col]) << expected.name.toStdString() << " row " << r << " column "
                                                  << col << ": " << describe(actual[col]) << " vs "
                                                  << describe(want[col]);
            }
        }
    }
}

// Expected content for two fixture files. The text "&#1606; literal" must come back with its
// character reference untouched, an empty row is written as {}, and none marks gaps inside a row.
const QVector<ExpectedSheet> kOpenpyxlSheets = {
    {QStringLiteral("الأسر"),
     7,
     6,
     {
         {text(QStringLiteral("كشف الأسر - مخيم"))},
         {},
         {text(QStringLiteral("م")), text(QStringLiteral("اسم رب الأسرة")), text(QStringLiteral("رقم الهوية")),
          text(QStringLiteral("رقم الجوال")), text(QStringLiteral("عدد الأفراد")), text(QStringLiteral("ملاحظات"))},
         {number(1), text(QStringLiteral("أحمد محمود")), text(QStringLiteral("401234567")),
          text(QStringLiteral("0599123456")), number(5), text(QStringLiteral("&#1606; literal"))},
         {number(2), text(QStringLiteral("سارة علي")), number(402345678), none, number(3.5), boolean(true)},
         {number(3), text(QStringLiteral("  مسافات  ")), text(QStringLiteral("٤٠٣٤٥٦٧٨٩")), number(561111111), none,
          number(45352)},
         {number(4), none, none, none, boolean(false)},
     }},
    {QStringLiteral("ملاحظات"), 4, 4, {{}, {none, text(QStringLiteral("ثانية"))}, {}, {none, none, none, number(0.001)}}},
};

// Each case names a fixture file and the sheets it must yield. The first file's sheet names end in
// .csv as saved, and its second sheet is three rows by three columns.
INSTANTIATE_TEST_SUITE_P(
    Files, ReaderFixture,
    ::testing::Values(
        FixtureCase{"gnumeric_families.xlsx",
                    {{QStringLiteral("الأسر.csv"),
                      5,
                      5,
                      {
                          {text(QStringLiteral("كشف الأسر"))},
                          {text(QStringLiteral("اسم رب الأسرة")), text(QStringLiteral("رقم الهوية")),
                           text(QStringLiteral("رقم الجوال")), text(QStringLiteral("عدد الأفراد")),
                           text(QStringLiteral("ملاحظات"))},
                          {text(QStringLiteral("أحمد محمود")), number(401234567), number(599123456), number(5),
                           boolean(true)},
                          {text(QStringLiteral("سارة علي")), number(402345678), none, number(3.5),
                           text(QStringLiteral("نص \"مقتبس\" & <علامات>"))},
                          {none, number(403456789), number(561111111), number(8.5), number(45352)},
                      }},
                     {QStringLiteral("second.csv"), 3, 3, {{}, {none, text(QStringLiteral("ثانية"))}, {none, none, number(-0.0015)}}}}},
        FixtureCase{"openpyxl_families.xlsx", kOpenpyxlSheets},
        FixtureCase{"openpyxl_shared.xlsx", kOpenpyxlSheets}),
    [](const auto& info) {
        // The test name is the file name up to its first dot; for example, "x_y.xlsx" gives "x_y".
        // The three resulting names differ, as googletest requires.
        std::string name = info.param.file;
        return name.substr(0, name.find('.'));
    });

}  // namespace
