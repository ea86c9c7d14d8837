/*
 * Exercises readXlsxWorkbook on small packages built in code. It covers how each cell type is
 * read, where cells land when references are missing or unreadable, and shared and inline strings
 * with their escapes. It also covers prefixed names, relationship paths, read limits, the failure
 * text for each malformed input, and XlsxSheet::setCell. XlsxTestPackage assembles a package with
 * named sheets, and part, removePart and sharedStringsXml replace or drop its parts, while
 * rawSheetPackage and worksheet let a test supply the sheet XML itself. onlySheet reads a package
 * and expects one sheet, and failureOf returns the text of what a call throws.
 */
#include "platform/xlsx/xlsx_reader.h"

#include <gtest/gtest.h>

#include <ostream>

#include "platform/xlsx/utf8_text.h"
#include "tests/support/failures.h"
#include "tests/support/xlsx_test_package.h"

namespace vxlsx {

// Defined in vxlsx so googletest finds it through argument-dependent lookup when it prints a
// mismatched cell or row. The names follow the integer order of XlsxCell::Kind.
void PrintTo(const XlsxCell& cell, std::ostream* out) {
    static const char* kinds[] = {"Text", "Boolean", "Error", "Date", "Number"};
    *out << kinds[int(cell.kind)] << "(" << cell.text.toStdString() << ", " << cell.number << ", "
         << cell.boolean << ")";
}

}  // namespace vxlsx

namespace {

using testsupport::XlsxTestCell;
using testsupport::XlsxTestPackage;
using testsupport::XlsxTestSheet;
using vxlsx::XlsxCell;
using vxlsx::XlsxFormatError;
using vxlsx::XlsxSheet;
using Row = QVector<std::optional<XlsxCell>>;

// The SpreadsheetML main namespace, used as the default namespace of hand-written parts and bound
// to a prefix in the prefixed-name test.
const QString kMainNs = QStringLiteral("http://schemas.openxmlformats.org/spreadsheetml/2006/main");

// Error and date cells carry their value as text, just as the reader is expected to hand them
// over.
XlsxCell text(const QString& value) { return XlsxCell{XlsxCell::Kind::Text, value, 0, false}; }
XlsxCell number(double value) { return XlsxCell{XlsxCell::Kind::Number, {}, value, false}; }
XlsxCell boolean(bool value) { return XlsxCell{XlsxCell::Kind::Boolean, {}, 0, value}; }
XlsxCell error(const QString& value) { return XlsxCell{XlsxCell::Kind::Error, value, 0, false}; }
XlsxCell date(const QString& value) { return XlsxCell{XlsxCell::Kind::Date, value, 0, false}; }

// Wraps a sheetData fragment in a worksheet root. The two-argument arg fills %1 and %2 in one
// pass, so a percent sequence inside the fragment is not substituted again.
QString worksheet(const QString& sheetData) {
    return QStringLiteral("<worksheet xmlns=\"%1\"><sheetData>%2</sheetData></worksheet>").arg(kMainNs, sheetData);
}

// One sheet whose worksheet part is `xml`, with the shared strings `shared` when given.
QByteArray rawSheetPackage(const QString& xml, const std::optional<QString>& shared = std::nullopt) {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("S");
    sheet.xml = xml;
    XlsxTestPackage package;
    package.sheet(sheet);
    if (shared) {
        package.sharedStringsXml(*shared);
    }
    return package.bytes();
}

// The EXPECT is non-fatal, and value(0) yields an empty XlsxSheet when no sheet was read. Callers
// therefore keep running on empty rows instead of indexing past the end.
XlsxSheet onlySheet(const QByteArray& bytes) {
    const vxlsx::XlsxWorkbook workbook = vxlsx::readXlsxWorkbook(bytes);
    EXPECT_EQ(workbook.sheets.size(), 1);
    return workbook.sheets.value(0);
}

// One cell-type case. expected is std::nullopt when the cell must count as holding no value.
struct KindCase {
    const char* what;
    XlsxTestCell cell;
    std::optional<XlsxCell> expected;
};

void PrintTo(const KindCase& c, std::ostream* out) { *out << c.what; }

class ReaderCellKind : public ::testing::TestWithParam<KindCase> {};

// The case's cell goes into column C, after a text in A and an empty B. A cell with a value makes
// the row three long and the column count 3. A cell without one leaves both at 1, showing that
// valueless cells never widen the sheet.
TEST_P(ReaderCellKind, ReadsTheValue) {
    const KindCase& c = GetParam();
    const XlsxSheet sheet =
        onlySheet(XlsxTestPackage().sheet(QStringLiteral("S"), {{"first", XlsxTestCell(), c.cell}}).bytes());
    const Row row = sheet.row(0);
    if (c.expected) {
        ASSERT_EQ(row.size(), 3);
        EXPECT_EQ(row[2], c.expected);
        EXPECT_EQ(sheet.columnCount(), 3);
    } else {
        EXPECT_EQ(row.size(), 1);
        EXPECT_EQ(sheet.columnCount(), 1);
    }
    EXPECT_EQ(row[0], text(QStringLiteral("first")));
    // value(1) is used instead of [1] because in the valueless case the row has only one entry.
    EXPECT_FALSE(row.value(1).has_value());
    EXPECT_EQ(sheet.rowCount(), 1);
}

// Inline runs are joined, the whitespace between them is dropped, and phonetic rPh text is left
// out. _xHHHH_ with a lowercase x and four hex digits decodes, and _x005F_ yields a literal
// underscore, so "_x005F_x0627__x0627_" reads as "_x0627_" followed by the decoded letter. Three
// digits, an uppercase X, a non-hex digit or a missing closing underscore stay as typed. A
// formula's cached value is read by the cell's t, and an empty or absent value counts as none.
// Spaces around a number are ignored, and a v inside extLst is skipped.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderCellKind,
    ::testing::Values(
        KindCase{"shared", XlsxTestCell(QStringLiteral("رب الأسرة")), text(QStringLiteral("رب الأسرة"))},
        KindCase{"shared_escaped", XlsxTestCell("a<b & \"c\""), text(QStringLiteral("a<b & \"c\""))},
        KindCase{"shared_spaces", XlsxTestCell("  two  "), text(QStringLiteral("  two  "))},
        KindCase{"inline", XlsxTestCell::inlineString(QStringLiteral("نص")), text(QStringLiteral("نص"))},
        KindCase{"inline_empty", XlsxTestCell::inlineString(QString()), text(QString())},
        KindCase{"inline_runs",
                 XlsxTestCell::raw(QStringLiteral("<c r=\"C1\" t=\"inlineStr\"><is>\n <r><t>ab</t></r>\n "
                                                  "<r><rPr><b/></rPr><t xml:space=\"preserve\"> c</t></r>"
                                                  "<rPh sb=\"0\" eb=\"1\"><t>x</t></rPh></is></c>")),
                 text(QStringLiteral("ab c"))},
        KindCase{"shared_escaped_unit", XlsxTestCell("_x0041_ b_x000A_c"), text(QStringLiteral("A b\nc"))},
        KindCase{"shared_escaped_underscore", XlsxTestCell("_x005F_x0041_"), text(QStringLiteral("_x0041_"))},
        KindCase{"shared_no_escape", XlsxTestCell("_x41_ _X0041_ _x004G_ _x0041"),
                 text(QStringLiteral("_x41_ _X0041_ _x004G_ _x0041"))},
        KindCase{"inline_escaped", XlsxTestCell::inlineString(QStringLiteral("_x005F_x0627__x0627_")),
                 text(QStringLiteral("_x0627_ا"))},
        KindCase{"str", XlsxTestCell::str(QStringLiteral("=B2 text")), text(QStringLiteral("=B2 text"))},
        KindCase{"integer", XlsxTestCell(123456789), number(123456789)},
        KindCase{"fraction", XlsxTestCell(12.5), number(12.5)},
        KindCase{"exponent", XlsxTestCell::number(QStringLiteral("1E3")), number(1000)},
        KindCase{"negative", XlsxTestCell::number(QStringLiteral("-0.25")), number(-0.25)},
        KindCase{"true", XlsxTestCell::boolean(true), boolean(true)},
        KindCase{"false", XlsxTestCell::boolean(false), boolean(false)},
        KindCase{"error", XlsxTestCell::error(QStringLiteral("#N/A")), error(QStringLiteral("#N/A"))},
        KindCase{"date", XlsxTestCell::date(QStringLiteral("2024-03-01T00:00:00")),
                 date(QStringLiteral("2024-03-01T00:00:00"))},
        KindCase{"formula_number", XlsxTestCell::formula(QStringLiteral("A1*2"), QStringLiteral("42")), number(42)},
        KindCase{"formula_text", XlsxTestCell::formula(QStringLiteral("B2"), QStringLiteral("123"), QStringLiteral("str")),
                 text(QStringLiteral("123"))},
        KindCase{"formula_boolean",
                 XlsxTestCell::formula(QStringLiteral("TRUE()"), QStringLiteral("1"), QStringLiteral("b")), boolean(true)},
        KindCase{"formula_without_value", XlsxTestCell::formula(QStringLiteral("A1"), std::nullopt), std::nullopt},
        KindCase{"formula_empty_value", XlsxTestCell::formula(QStringLiteral("A1"), QString()), std::nullopt},
        KindCase{"no_value", XlsxTestCell::raw(QStringLiteral("<c r=\"C1\" s=\"3\"/>")), std::nullopt},
        KindCase{"shared_without_value", XlsxTestCell::raw(QStringLiteral("<c r=\"C1\" t=\"s\"/>")), std::nullopt},
        KindCase{"explicit_n", XlsxTestCell::raw(QStringLiteral("<c r=\"C1\" t=\"n\"><v> 7 </v></c>")), number(7)},
        KindCase{"value_after_extension",
                 XlsxTestCell::raw(QStringLiteral("<c r=\"C1\"><extLst><ext><v>9</v></ext></extLst><v>8</v></c>")),
                 number(8)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(XlsxReader, GapsAndCountsComeFromCellsWithValues) {
    const XlsxSheet sheet = onlySheet(XlsxTestPackage()
                                          .sheet(QStringLiteral("S"),
                                                 {{"a", XlsxTestCell(), "c"},
                                                  {},
                                                  {XlsxTestCell(), XlsxTestCell(), XlsxTestCell(), 4},
                                                  {XlsxTestCell::raw(QStringLiteral("<c r=\"Z5\" s=\"2\"/>"))}})
                                          .bytes());
    // Only cells with values set the counts. The empty second row still counts, but the Z5 cell
    // with only a style adds no row and widens nothing, so rowCount is 3 and columnCount 4 from
    // D3.
    EXPECT_EQ(sheet.rowCount(), 3);
    EXPECT_EQ(sheet.columnCount(), 4);
    EXPECT_EQ(sheet.row(0), (Row{text("a"), std::nullopt, text("c")}));
    EXPECT_EQ(sheet.row(1), Row());
    EXPECT_EQ(sheet.row(2), (Row{std::nullopt, std::nullopt, std::nullopt, number(4)}));
    EXPECT_EQ(sheet.row(3), Row());
    // A negative index reads as an empty row instead of failing.
    EXPECT_EQ(sheet.row(-1), Row());
}

TEST(XlsxReader, CellsAndRowsWithoutAReadableReferenceFollowThePreviousOne) {
    const XlsxSheet sheet = onlySheet(rawSheetPackage(worksheet(QStringLiteral(
        "<row r=\"2\"><c r=\"B2\"><v>1</v></c><c><v>2</v></c><c r=\"1A\"><v>3</v></c><c r=\"\"><v>4</v></c></row>"
        "<row><c><v>5</v></c><c r=\"D4\"><v>6</v></c><c r=\"XFE4\"><v>7</v></c></row>"
        "<row r=\"x\"><c><v>8</v></c></row>"
        "<row r=\"9\"><c r=\"b9\"><v>9</v></c></row>"))));
    // Row r=2 becomes index 1. B2 sets column B, and the cell without r takes the next column, C.
    // The references "1A" and "" cannot be read, so those cells follow on as D and E.
    EXPECT_EQ(sheet.row(1), (Row{std::nullopt, number(1), number(2), number(3), number(4)}));
    // The row without r follows row 2 and becomes index 2. Its first cell has no r, so it starts
    // at column A, while D4 carries its own row and goes to index 3.
    EXPECT_EQ(sheet.row(2), (Row{number(5)}));
    // XFE4 is past the last column: it follows D4; the row without a readable r follows its
    // previous row element (index 2), not the D4 cell.
    EXPECT_EQ(sheet.row(3), (Row{number(8), std::nullopt, std::nullopt, number(6), number(7)}));
    EXPECT_EQ(sheet.row(4), Row());
    // The lowercase reference b9 is read as B9.
    EXPECT_EQ(sheet.row(8), (Row{std::nullopt, number(9)}));
    // rowCount reaches 9 through row 9 (index 8), and columnCount reaches 5 through column E.
    EXPECT_EQ(sheet.rowCount(), 9);
    EXPECT_EQ(sheet.columnCount(), 5);
}

TEST(XlsxReader, ARowWithoutRFollowsThePreviousRowElement) {
    const XlsxSheet sheet = onlySheet(rawSheetPackage(worksheet(QStringLiteral(
        "<row><c><v>1</v></c></row><row/><row><c><v>3</v></c></row><row r=\"7\"/><row><c><v>8</v></c></row>"))));
    // Each row element without r takes the index after the previous row element, whether that
    // element held cells or set r itself. So <row/> is index 1, and the row after r=7 is index 7.
    EXPECT_EQ(sheet.row(0), (Row{number(1)}));
    EXPECT_EQ(sheet.row(1), Row());
    EXPECT_EQ(sheet.row(2), (Row{number(3)}));
    EXPECT_EQ(sheet.row(7), (Row{number(8)}));
    // rowCount is 8 because the last row sits at index 7.
    EXPECT_EQ(sheet.rowCount(), 8);
}

TEST(XlsxReader, ACellSetTwiceKeepsTheLaterValue) {
    const XlsxSheet sheet = onlySheet(
        rawSheetPackage(worksheet(QStringLiteral("<row r=\"1\"><c r=\"A1\"><v>1</v></c><c r=\"A1\"><v>2</v></c></row>"))));
    // The second cell at A1 replaces the first rather than shifting it or being refused.
    EXPECT_EQ(sheet.row(0), (Row{number(2)}));
}

TEST(XlsxReader, AFarCellCostsOneRow) {
    const XlsxSheet sheet = onlySheet(
        rawSheetPackage(worksheet(QStringLiteral("<row r=\"1048576\"><c r=\"XFD1048576\"><v>1</v></c></row>"))));
    // XFD1048576 is the last cell a sheet can address. The counts reach it while every earlier row
    // reads empty.
    EXPECT_EQ(sheet.rowCount(), 1048576);
    EXPECT_EQ(sheet.columnCount(), 16384);
    // The row is padded with std::nullopt up to the cell's column.
    EXPECT_EQ(sheet.row(1048575).size(), 16384);
    EXPECT_EQ(sheet.row(0), Row());
}

TEST(XlsxReader, SharedStringsTakeItemTextsAndRunsButNoPhoneticText) {
    const QString shared = QStringLiteral(
        "<sst xmlns=\"%1\" count=\"6\" uniqueCount=\"6\">"
        "<si/>"
        "<si><t>&#1606;&#x0635; &amp; &lt;b&gt;</t></si>"
        "<si>\n  <r><t>رب</t></r>\n  <r><rPr><sz val=\"11\"/></rPr><t xml:space=\"preserve\"> الأسرة</t></r>\n</si>"
        "<si><t>漢字</t><rPh sb=\"0\" eb=\"2\"><t>かんじ</t></rPh><phoneticPr fontId=\"1\"/></si>"
        "<si><t></t></si>"
        "<si><t><![CDATA[<raw>]]></t></si>"
        "</sst>")
                               .arg(kMainNs);
    // Row 1 gets six shared-string cells, and the i-th cell points at item i.
    QString cells;
    for (int i = 0; i < 6; ++i) {
        cells += QStringLiteral("<c r=\"%1\" t=\"s\"><v>%2</v></c>").arg(testsupport::xlsxCellRef(i, 0)).arg(i);
    }
    const XlsxSheet sheet =
        onlySheet(rawSheetPackage(worksheet(QStringLiteral("<row r=\"1\">") + cells + "</row>"), shared));
    // For each item: <si/> and an empty <t> give empty text, and character and entity references
    // decode. Runs join with the whitespace between them dropped but the preserved leading space
    // kept. The rPh reading and phoneticPr are left out, and CDATA content stays literal.
    EXPECT_EQ(sheet.row(0), (Row{text(QString()), text(QStringLiteral("نص & <b>")), text(QStringLiteral("رب الأسرة")),
                                 text(QStringLiteral("漢字")), text(QString()), text(QStringLiteral("<raw>"))}));
}

TEST(XlsxReader, PrefixedElementNamesAreReadByLocalName) {
    const QString rels = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("S");
    sheet.xml = QStringLiteral(
                    "<x:worksheet xmlns:x=\"%1\"><x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t=\"s\"><x:v>0</x:v></x:c>"
                    "<x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>in</x:t></x:is></x:c><x:c r=\"C1\"><x:v>3</x:v></x:c>"
                    "</x:row></x:sheetData></x:worksheet>")
                    .arg(kMainNs);
    const QByteArray bytes =
        XlsxTestPackage()
            .sheet(sheet)
            .sharedStringsXml(QStringLiteral("<x:sst xmlns:x=\"%1\"><x:si><x:r><x:t>sh</x:t></x:r></x:si></x:sst>").arg(kMainNs))
            .part(QStringLiteral("xl/workbook.xml"),
                  QStringLiteral("<x:workbook xmlns:x=\"%1\" xmlns:rel=\"%2\"><x:sheets>"
                                 "<x:sheet name=\"Prefixed\" sheetId=\"1\" rel:id=\"rId1\"/></x:sheets></x:workbook>")
                      .arg(kMainNs, rels)
                      .toUtf8())
            .bytes();
    // Every element uses the x prefix and the relationship id uses rel rather than r. Sheet, row,
    // cell, string and value elements are still found, so names are matched by local name and not
    // by prefix.
    const vxlsx::XlsxWorkbook workbook = vxlsx::readXlsxWorkbook(bytes);
    ASSERT_EQ(workbook.sheets.size(), 1);
    EXPECT_EQ(workbook.sheets[0].name, QStringLiteral("Prefixed"));
    EXPECT_EQ(workbook.sheets[0].row(0), (Row{text("sh"), text("in"), number(3)}));
}

TEST(XlsxReader, SheetsComeInWorkbookOrderThroughTheRelationships) {
    const QString rels = QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");
    const QString packageRels = QStringLiteral("http://schemas.openxmlformats.org/package/2006/relationships");
    // The workbook part lives in "book/", one sheet is named by an absolute target, one by "../".
    const QByteArray bytes = vxlsx::writeZipPackage({
        {QStringLiteral("[Content_Types].xml"), QByteArray("<Types/>"), false},
        {QStringLiteral("_rels/.rels"),
         QStringLiteral("<Relationships xmlns=\"%1\">"
                        "<Relationship Id=\"rId2\" Type=\"%2/extended-properties\" Target=\"docProps/app.xml\"/>"
                        "<Relationship Id=\"rId1\" Type=\"%2/officeDocument\" Target=\"book/main.xml\"/>"
                        "</Relationships>")
             .arg(packageRels, rels)
             .toUtf8(),
         false},
        {QStringLiteral("book/main.xml"),
         QStringLiteral("<workbook xmlns=\"%1\" xmlns:r=\"%2\"><sheets>"
                        "<sheet name=\"second\" sheetId=\"2\" r:id=\"rB\"/>"
                        "<sheet name=\"first\" sheetId=\"1\" r:id=\"rA\"/>"
                        "<sheet name=\"chart\" sheetId=\"3\" r:id=\"rC\"/>"
                        "</sheets></workbook>")
             .arg(kMainNs, rels)
             .toUtf8(),
         false},
        {QStringLiteral("book/_rels/main.xml.rels"),
         QStringLiteral("<Relationships xmlns=\"%1\">"
                        "<Relationship Id=\"rA\" Type=\"%2/worksheet\" Target=\"/parts/one.xml\"/>"
                        "<Relationship Id=\"rB\" Type=\"%2/worksheet\" Target=\"../parts/two.xml\"/>"
                        "<Relationship Id=\"rC\" Type=\"%2/chartsheet\" Target=\"charts/c.xml\"/>"
                        "<Relationship Id=\"rS\" Type=\"%2/sharedStrings\" Target=\"./strings.xml\"/>"
                        "<Relationship Id=\"rX\" Type=\"%2/hyperlink\" Target=\"http://x\" TargetMode=\"External\"/>"
                        "</Relationships>")
             .arg(packageRels, rels)
             .toUtf8(),
         false},
        {QStringLiteral("book/strings.xml"),
         QStringLiteral("<sst xmlns=\"%1\"><si><t>one</t></si><si><t>two</t></si></sst>").arg(kMainNs).toUtf8(), false},
        {QStringLiteral("parts/one.xml"), worksheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>0</v></c></row>")).toUtf8(), false},
        {QStringLiteral("parts/two.xml"), worksheet(QStringLiteral("<row r=\"1\"><c r=\"A1\" t=\"s\"><v>1</v></c></row>")).toUtf8(), false},
        {QStringLiteral("book/charts/c.xml"), QByteArray("<chartsheet/>"), false},
    });
    // The officeDocument relationship in _rels/.rels locates book/main.xml even though it is
    // listed second. Targets resolve against the workbook's folder: /parts/one.xml from the
    // package root, ../parts/two.xml one level up, and ./strings.xml to book/strings.xml. Sheets
    // follow the workbook's sheet order, not sheetId or relationship order.
    const vxlsx::XlsxWorkbook workbook = vxlsx::readXlsxWorkbook(bytes);
    ASSERT_EQ(workbook.sheets.size(), 3);
    EXPECT_EQ(workbook.sheets[0].name, QStringLiteral("second"));
    EXPECT_EQ(workbook.sheets[0].row(0), (Row{text("two")}));
    EXPECT_EQ(workbook.sheets[1].name, QStringLiteral("first"));
    EXPECT_EQ(workbook.sheets[1].row(0), (Row{text("one")}));
    EXPECT_EQ(workbook.sheets[2].name, QStringLiteral("chart"));
    // A chartsheet target still yields a named sheet, which reads as empty.
    EXPECT_EQ(workbook.sheets[2].rowCount(), 0);
}

TEST(XlsxReader, AWorkbookWithoutSheetsHasNone) {
    // A package with no sheets reads as an empty list, not as a failure.
    EXPECT_TRUE(vxlsx::readXlsxWorkbook(XlsxTestPackage().bytes()).sheets.isEmpty());
}

TEST(XlsxReader, TheCapsOfThePassApply) {
    const QByteArray bytes = XlsxTestPackage().sheet(QStringLiteral("S"), {{"a"}}).bytes();
    // Both limit sets are too small for this one-sheet package, and each makes the read throw
    // ZipLimitError.
    EXPECT_THROW(vxlsx::readXlsxWorkbook(bytes, vxlsx::ZipReadLimits{100, 1000}), vxlsx::ZipLimitError);
    EXPECT_THROW(vxlsx::readXlsxWorkbook(bytes, vxlsx::ZipReadLimits{100000, 1000}), vxlsx::ZipLimitError);
}

struct MalformedCase {
    const char* what;
    QByteArray bytes;
    QString expected;  // the failure's text begins with it
};

// Builds a valid one-sheet package with one part set to content, so each case breaks a single
// part.
QByteArray packageWithPart(const QString& name, const QString& content) {
    return XlsxTestPackage().sheet(QStringLiteral("S"), {{"a", 1}}).part(name, content.toUtf8()).bytes();
}

// Builds the same valid package with one part removed.
QByteArray packageWithout(const QString& name) {
    return XlsxTestPackage().sheet(QStringLiteral("S"), {{"a", 1}}).removePart(name).bytes();
}

void PrintTo(const MalformedCase& c, std::ostream* out) { *out << c.what; }

class ReaderRefuses : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(ReaderRefuses, MalformedContent) {
    const MalformedCase& c = GetParam();
    // failureOf yields only the text, so the package is read a second time to check the exception
    // type.
    const QString failure = testsupport::failureOf([&] { vxlsx::readXlsxWorkbook(c.bytes); });
    EXPECT_TRUE(failure.startsWith(c.expected)) << failure.toStdString();
    EXPECT_THROW(vxlsx::readXlsxWorkbook(c.bytes), XlsxFormatError);
}

const QString kSheet1 = QStringLiteral("xl/worksheets/sheet1.xml");

// Messages start with "XLSX:", name the part, and for value errors name the cell; a cell without r
// is reported as A1. A DTD is refused even when it declares the entity it uses, and an undeclared
// entity or an element inside v counts as malformed XML. A negative shared index is unreadable
// while a too-large one is out of range, and "inf" and a boolean of 2 are unreadable.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReaderRefuses,
    ::testing::Values(
        MalformedCase{"no_root_rels", packageWithout(QStringLiteral("_rels/.rels")), "XLSX: missing part _rels/.rels"},
        MalformedCase{"no_workbook", packageWithout(QStringLiteral("xl/workbook.xml")), "XLSX: missing part xl/workbook.xml"},
        MalformedCase{"no_workbook_rels", packageWithout(QStringLiteral("xl/_rels/workbook.xml.rels")),
                      "XLSX: missing part xl/_rels/workbook.xml.rels"},
        MalformedCase{"no_sheet_part", packageWithout(kSheet1), "XLSX: missing part xl/worksheets/sheet1.xml"},
        MalformedCase{"no_shared_part", packageWithout(QStringLiteral("xl/sharedStrings.xml")),
                      "XLSX: missing part xl/sharedStrings.xml"},
        MalformedCase{"no_office_document",
                      packageWithPart(QStringLiteral("_rels/.rels"), QStringLiteral("<Relationships/>")),
                      "XLSX: no workbook relationship in _rels/.rels"},
        MalformedCase{"sheet_without_id",
                      packageWithPart(QStringLiteral("xl/workbook.xml"),
                                      QStringLiteral("<workbook><sheets><sheet name=\"S\" id=\"rId1\"/></sheets></workbook>")),
                      "XLSX: sheet \"S\" without a relationship id"},
        MalformedCase{"sheet_relationship_missing",
                      packageWithPart(QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("<Relationships/>")),
                      "XLSX: sheet \"S\": relationship rId1 missing"},
        MalformedCase{"unclosed_sheet", packageWithPart(kSheet1, worksheet(QStringLiteral("<row>"))),
                      "XLSX: malformed XML in xl/worksheets/sheet1.xml at line 1"},
        MalformedCase{"cut_sheet", packageWithPart(kSheet1, QStringLiteral("<worksheet><sheetData><row r=\"1\"><c r=\"A1\"><v>1")),
                      "XLSX: malformed XML in xl/worksheets/sheet1.xml"},
        MalformedCase{"undeclared_entity",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c t=\"str\"><v>&nbsp;</v></c></row>"))),
                      "XLSX: malformed XML in xl/worksheets/sheet1.xml"},
        MalformedCase{"dtd",
                      packageWithPart(kSheet1, QStringLiteral("<!DOCTYPE worksheet [<!ENTITY a \"aaaa\">]>") +
                                                   worksheet(QStringLiteral("<row><c t=\"str\"><v>&a;</v></c></row>"))),
                      "XLSX: malformed XML in xl/worksheets/sheet1.xml at line 1, column 1: DTD not allowed"},
        MalformedCase{"element_in_value",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c><v>1<b/></v></c></row>"))),
                      "XLSX: malformed XML in xl/worksheets/sheet1.xml"},
        MalformedCase{"bad_shared_strings", packageWithPart(QStringLiteral("xl/sharedStrings.xml"), QStringLiteral("<sst><si>")),
                      "XLSX: malformed XML in xl/sharedStrings.xml"},
        MalformedCase{"bad_workbook_rels", packageWithPart(QStringLiteral("xl/_rels/workbook.xml.rels"), QStringLiteral("<<")),
                      "XLSX: malformed XML in xl/_rels/workbook.xml.rels"},
        MalformedCase{"shared_index_out_of_range",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row r=\"3\"><c r=\"B3\" t=\"s\"><v>1</v></c></row>"))),
                      "XLSX: shared string index out of range \"1\" in xl/worksheets/sheet1.xml, cell B3"},
        MalformedCase{"shared_index_unreadable",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c t=\"s\"><v>-1</v></c></row>"))),
                      "XLSX: unreadable shared string index \"-1\" in xl/worksheets/sheet1.xml, cell A1"},
        MalformedCase{"number_unreadable",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c r=\"C2\"><v>12abc</v></c></row>"))),
                      "XLSX: unreadable number \"12abc\" in xl/worksheets/sheet1.xml, cell C2"},
        MalformedCase{"number_infinite",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c><v>inf</v></c></row>"))),
                      "XLSX: unreadable number \"inf\""},
        MalformedCase{"boolean_unreadable",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c t=\"b\"><v>2</v></c></row>"))),
                      "XLSX: unreadable boolean \"2\""},
        MalformedCase{"unknown_type",
                      packageWithPart(kSheet1, worksheet(QStringLiteral("<row><c r=\"D1\" t=\"x\"><v>2</v></c></row>"))),
                      "XLSX: unknown cell type \"x\" in xl/worksheets/sheet1.xml, cell D1"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(XlsxReader, APartThatIsNotUtf8IsAnEncodingFailure) {
    const QByteArray bytes = XlsxTestPackage()
                                 .sheet(QStringLiteral("S"), {{"a"}})
                                 .part(QStringLiteral("xl/sharedStrings.xml"), QByteArray("<sst><si><t>caf\xE9</t></si></sst>"))
                                 .bytes();
    // A part that is not UTF-8 fails with the "XML:" message of decodeUtf8Strict rather than an
    // "XLSX:" one, and it throws XmlEncodingError.
    EXPECT_EQ(testsupport::failureOf([&] { vxlsx::readXlsxWorkbook(bytes); }),
              QStringLiteral("XML: invalid UTF-8 in xl/sharedStrings.xml"));
    EXPECT_THROW(vxlsx::readXlsxWorkbook(bytes), vxlsx::XmlEncodingError);
}

TEST(XlsxReader, AUtf16PartIsRead) {
    QByteArray utf16("\xFF\xFE", 2);
    const QString xml = worksheet(QStringLiteral("<row><c t=\"str\"><v>نص</v></c></row>"));
    // Appends the string's UTF-16 code units as they lie in memory, two bytes each, after the
    // two-byte mark. The resulting part replaces the generated sheet1.xml.
    utf16.append(reinterpret_cast<const char*>(xml.utf16()), xml.size() * 2);
    const XlsxSheet sheet =
        onlySheet(XlsxTestPackage().sheet(QStringLiteral("S"), {{1}}).part(kSheet1, utf16).bytes());
    EXPECT_EQ(sheet.row(0), (Row{text(QStringLiteral("نص"))}));
}

TEST(XlsxReader, PartNamesMatchWhateverTheCaseOrSeparator) {
    const QByteArray source = XlsxTestPackage().sheet(QStringLiteral("S"), {{"a"}}).bytes();
    vxlsx::ZipPackage zip(source);
    QVector<vxlsx::ZipNewEntry> entries;
    // Copies every entry unchanged except the sheet part, which is renamed with backslash
    // separators and different letter case. The reader still finds that part.
    for (int i = 0; i < zip.entries().size(); ++i) {
        QString name = zip.entries()[i].name;
        if (name == kSheet1) {
            name = QStringLiteral("xl\\Worksheets\\Sheet1.XML");
        }
        entries.append({name, zip.read(i), false});
    }
    EXPECT_EQ(onlySheet(vxlsx::writeZipPackage(entries)).row(0), (Row{text("a")}));
}

TEST(XlsxSheet, SetCellBuildsRowsInAnyOrder) {
    XlsxSheet sheet;
    sheet.setCell(5, 2, number(1));
    sheet.setCell(0, 0, text("a"));
    sheet.setCell(5, 0, number(2));
    // A negative row adds nothing to the counts checked below.
    sheet.setCell(-1, 0, number(3));
    EXPECT_EQ(sheet.rowCount(), 6);
    EXPECT_EQ(sheet.columnCount(), 3);
    // Column 0, set after column 2, fills its own slot and leaves column 1 as std::nullopt.
    EXPECT_EQ(sheet.row(5), (Row{number(2), std::nullopt, number(1)}));
    EXPECT_EQ(sheet.row(0), (Row{text("a")}));
    const XlsxSheet copy = sheet;
    EXPECT_EQ(copy.row(5), sheet.row(5));
}

}  // namespace
