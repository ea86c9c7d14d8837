/*
 * Tests how a sheet preview finds the header row and suggests which column holds each import
 * field. Each case lists rows of plain texts, and the fixture writes them into a one-sheet
 * workbook, picks it through the scripted dialog and previews it with header index 0, which leaves
 * the search for the header to the service. The parameterised test checks the row it found and
 * either the whole suggested mapping or only the fields the case names. Further tests cover header
 * labels, formula headers, a header row the caller gives, and the choice of sheet.
 */
#include <gtest/gtest.h>

#include "tests/services/import_preview/import_preview_fixture.h"

using testsupport::XlsxTestCell;
using testsupport::XlsxTestPackage;
using testsupport::XlsxTestRow;

namespace {

// Title and note rows stand above the header in several cases, and neither may be taken for it.
const QString kTitle = QStringLiteral("كشف العائلات المسجلة في المخيم");
const QString kNote = QStringLiteral("ملاحظة: البيانات محدثة حتى نهاية الشهر");

// A row of the sheet, a header or data; "" is a gap.
using Texts = QStringList;

// One detection scenario; its name also becomes the name of the generated test.
struct DetectionCase {
    const char* name;
    QVector<Texts> rows;
    // The expected zero-based index of the header row among the rows.
    int headerRow;
    // Field → column; -1: the field has no column. Fields not named here are not checked
    // unless `whole` is set.
    ExcelColumnMapping expected;
    // When false, the suggestion may hold more fields than expected lists, and only the listed
    // ones are compared. An expected -1 then means the field must be absent.
    bool whole = false;
};

// The template's twenty headers in order. The template case compares the whole mapping and lists
// neither column 11 nor column 14, so those two headers must stay without a field.
const Texts kTemplateHeaders{
    QStringLiteral("اسم رب الأسرة"),    QStringLiteral("هوية رب الأسرة"),
    QStringLiteral("رقم جوال 1"),       QStringLiteral("رقم جوال 2"),
    QStringLiteral("جنس رب الأسرة"),    QStringLiteral("الحالة الاجتماعية"),
    QStringLiteral("اسم الزوج/الزوجة"), QStringLiteral("هوية الزوج/الزوجة"),
    QStringLiteral("الموقع الأصلي"),    QStringLiteral("الموقع الحالي"),
    QStringLiteral("اسم المخيم"),       QStringLiteral("نوع المأوى"),
    QStringLiteral("مقيم/ نازح"),       QStringLiteral("حالة السكن"),
    QStringLiteral("حالة الإقامة"),     QStringLiteral("حالة العمل"),
    QStringLiteral("نوع العمل"),        QStringLiteral("عدد أفراد الأسرة"),
    QStringLiteral("اسم المندوب"),      QStringLiteral("ملاحظات العائلة")};

// Builds titleRows one-cell title rows, then the header at index titleRows, then one data row.
// With titleRows 80 the header lands at index 80, which is the last of the 81 rows the detector
// examines.
QVector<Texts> titledBy(int titleRows, const Texts& header) {
    QVector<Texts> rows;
    for (int i = 0; i < titleRows; ++i) {
        rows << Texts{QStringLiteral("سطر ") + QString::number(i + 1)};
    }
    rows << header << Texts{QStringLiteral("أحمد"), QStringLiteral("123456789")};
    return rows;
}

// When the id header appears twice, the expected head id is the later column (index 5 in both id
// cases). In the case that compares the whole mapping, the earlier plain id column is left
// unmapped.
const DetectionCase kDetectionCases[] = {
    {"TitlesAboveTheHeader",
     {{kTitle},
      {kNote},
      {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"), QStringLiteral("رقم الجوال")},
      {QStringLiteral("أحمد"), QStringLiteral("123456789"), QStringLiteral("0599000000")}},
     2,
     {{ImportField::headName, 0}, {ImportField::headId, 1}, {ImportField::phone, 2}},
     true},
    // No id column: not a header for the full detector; the plain score still finds the row.
    {"TitlesAboveAHeaderWithoutIdColumn",
     {{kTitle},
      {kNote},
      {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الجوال"), QStringLiteral("اسم الزوجة")},
      {QStringLiteral("أحمد"), QStringLiteral("0599000000"), QStringLiteral("سارة")}},
     2,
     {{ImportField::headName, 0}, {ImportField::phone, 1}, {ImportField::spouseName, 2}},
     true},
    {"IdTwiceAndTheSpouseId",
     {{QStringLiteral("م"), QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الجوال"),
       QStringLiteral("رقم الهوية"), QStringLiteral("اسم الزوجة"), QStringLiteral("رقم الهوية 2"),
       QStringLiteral("هوية الزوجة")}},
     0,
     {{ImportField::headName, 1},
      {ImportField::phone, 2},
      {ImportField::headId, 5},
      {ImportField::spouseName, 4},
      {ImportField::spouseId, 6}},
     true},
    {"IdTwiceWithoutSpouseColumns",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الجوال"), QStringLiteral("جنس"),
       QStringLiteral("رقم الهوية"), QStringLiteral("حالة العمل"), QStringLiteral("رقم الهوية 2")}},
     0,
     {{ImportField::headId, 5}}},
    {"SerialColumnsNeverMatch",
     {{QStringLiteral("#"), QStringLiteral("م"), QStringLiteral("اسم رب الأسرة"),
       QStringLiteral("رقم الهوية")}},
     0,
     {{ImportField::headName, 2}, {ImportField::headId, 3}},
     true},
    {"OneCharacterHeadersMatchOnlyByEquality",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"), QStringLiteral("ه"),
       QStringLiteral("ج")}},
     0,
     {{ImportField::headName, 0}, {ImportField::headId, 1}},
     true},
    {"SecondPhoneAloneIsTheAltPhone",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
       QStringLiteral("رقم جوال 2")}},
     0,
     {{ImportField::headName, 0}, {ImportField::headId, 1}, {ImportField::altPhone, 2}},
     true},
    {"PhoneBesideTheSecondPhone",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"), QStringLiteral("رقم الجوال"),
       QStringLiteral("رقم جوال 2")}},
     0,
     {{ImportField::phone, 2}, {ImportField::altPhone, 3}}},
    {"SecondPhoneLeftOfThePhone",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"), QStringLiteral("رقم جوال 2"),
       QStringLiteral("رقم جوال")}},
     0,
     {{ImportField::phone, 3}, {ImportField::altPhone, 2}}},
    {"HeadIdLeftOfTheHeadName",
     {{QStringLiteral("هوية رب الأسرة"), QStringLiteral("اسم رب الأسرة"),
       QStringLiteral("رقم الجوال")}},
     0,
     {{ImportField::headName, 1}, {ImportField::headId, 0}, {ImportField::phone, 2}},
     true},
    // The full detector finds this row too, so its head name is the one the preview shows.
    {"HeadIdLeftOfTheHeadNameBesideAPlainId",
     {{QStringLiteral("هوية رب الأسرة"), QStringLiteral("اسم رب الأسرة"),
       QStringLiteral("رقم الهوية")}},
     0,
     {{ImportField::headName, 1}, {ImportField::headId, 0}}},
    // "رب الأسرة" is contained in an id synonym, and scores above a plain id header.
    {"TheHeadNameColumnIsNeverTheId",
     {{QStringLiteral("رب الأسرة"), QStringLiteral("الهوية"), QStringLiteral("الجوال")}},
     0,
     {{ImportField::headName, 0}, {ImportField::headId, 1}, {ImportField::phone, 2}},
     true},
    {"NotesByContainment",
     {{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
       QStringLiteral("ملاحظات العائلة")}},
     0,
     {{ImportField::familyNotes, 2}}},
    {"EnglishHeadersWithPunctuationAndDigits",
     {{QStringLiteral("Head Name"), QStringLiteral("National-ID"), QStringLiteral("Phone (1)"),
       QStringLiteral("Members_Count"), QStringLiteral("رقـم الجـوال ٢")}},
     0,
     {{ImportField::headName, 0},
      {ImportField::headId, 1},
      {ImportField::phone, 2},
      {ImportField::membersCount, 3},
      {ImportField::altPhone, 4}},
     true},
    {"TheImportTemplate",
     {{QStringLiteral("قالب استيراد العائلات — اتجاه عربي — املأ البيانات من الصف 4 فما فوق")},
      {QStringLiteral("أمثلة للتعبئة (لا تُستورد — للمرجع فقط): الجنس: ذكر / أنثى — الحالة "
                      "الاجتماعية: متزوج / أرمل — نوع المأوى: خيمة / مبنى متضرر — مقيم/نازح: نازح "
                      "/ مقيم — حالة العمل: عامل / لا يعمل — نوع العمل: بناء، تجارة، ربة منزل…")},
      kTemplateHeaders},
     2,
     {{ImportField::headName, 0},
      {ImportField::headId, 1},
      {ImportField::phone, 2},
      {ImportField::altPhone, 3},
      {ImportField::headGender, 4},
      {ImportField::headMaritalStatus, 5},
      {ImportField::spouseName, 6},
      {ImportField::spouseId, 7},
      {ImportField::preAddress, 8},
      {ImportField::postAddress, 9},
      {ImportField::campName, 10},
      {ImportField::accommodationStatus, 12},
      {ImportField::housingStatus, 13},
      {ImportField::workStatus, 15},
      {ImportField::typeWork, 16},
      {ImportField::membersCount, 17},
      {ImportField::representativeName, 18},
      {ImportField::familyNotes, 19}},
     true},
    {"HeaderAtRow80",
     titledBy(80, {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")}),
     80,
     {{ImportField::headName, 0}, {ImportField::headId, 1}}},
    // Only the first 81 rows are examined: nothing qualifies, and the first row is taken.
    {"HeaderAtRow81IsNeverFound",
     titledBy(81, {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")}),
     0,
     {},
     true},
};

// Combines the preview fixture with a parameter, so each DetectionCase runs with its own fixture
// object, database and temporary folder.
class HeaderDetection : public ImportPreviewTest,
                        public ::testing::WithParamInterface<DetectionCase> {};

}  // namespace

TEST_P(HeaderDetection, FindsTheHeaderRowAndMapsItsColumns) {
    const DetectionCase& c = GetParam();
    QVector<XlsxTestRow> rows;
    for (const Texts& texts : c.rows) {
        // Empty texts become empty cells through textRow, so a gap in a row stays a gap.
        rows << textRow(texts);
    }
    // Header index 0 leaves the search to the service. HeaderAtRow81IsNeverFound shows that 0 is
    // also what comes back when no row qualifies.
    const ExcelSheetPreview preview = previewRows(rows);
    EXPECT_EQ(preview.headerRowIndex, c.headerRow);
    if (c.whole) {
        EXPECT_EQ(preview.suggestedMapping, c.expected);
    } else {
        // The -1 default lets an expected -1 assert that the field is missing from the suggestion.
        for (auto it = c.expected.cbegin(); it != c.expected.cend(); ++it) {
            EXPECT_EQ(preview.suggestedMapping.value(it.key(), -1), it.value())
                << importFieldKey(it.key()).toStdString();
        }
    }
    // One column never holds both numbers.
    if (preview.suggestedMapping.contains(ImportField::altPhone)) {
        // Phone defaults to -1, so an alt phone with no phone column still passes this check.
        EXPECT_NE(preview.suggestedMapping.value(ImportField::altPhone),
                  preview.suggestedMapping.value(ImportField::phone, -1));
    }
}

// Each generated test takes its case's name, so every name must be a valid test name, made of
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Preview, HeaderDetection, ::testing::ValuesIn(kDetectionCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The labels are the header row's cell texts as read: numbers in their shortest form (integers
// without a fraction), formulas by their cached value, nothing trimmed.
TEST_F(ImportPreviewTest, LabelsAreTheCellTextsOfTheHeaderRowUntrimmed) {
    // Row 0 is a title, and the header is given as row 1, so detection plays no part and every
    // kind of cell reaches the labels.
    const QVector<XlsxTestRow> rows{
        {XlsxTestCell("عنوان")},
        {XlsxTestCell::number(QStringLiteral("123456789.0")),
         XlsxTestCell::number(QStringLiteral("12.5")), XlsxTestCell::number(QStringLiteral("0.1")),
         XlsxTestCell::number(QStringLiteral("1e15")),
         XlsxTestCell::number(QStringLiteral("999999999999999")),
         XlsxTestCell::number(QStringLiteral("-7")),
         XlsxTestCell::number(QStringLiteral("0.30000000000000004")), XlsxTestCell::boolean(true),
         XlsxTestCell::boolean(false), XlsxTestCell::error(QStringLiteral("#N/A")),
         XlsxTestCell::str(QStringLiteral(" نص ")), XlsxTestCell(QStringLiteral("  اسم  ")),
         XlsxTestCell(), XlsxTestCell::formula(QStringLiteral("B2"), QStringLiteral("123456789")),
         XlsxTestCell::formula(QStringLiteral("A1&\"x\""), QStringLiteral("=B2"),
                               QStringLiteral("str")),
         XlsxTestCell::formula(QStringLiteral("B2"), std::nullopt),
         XlsxTestCell::inlineString(QStringLiteral("مضمن"))},
    };
    const ExcelSheetPreview preview = previewRows(rows, 1);
    EXPECT_EQ(preview.headerRowIndex, 1);
    // Worked forms: 123456789.0 loses its fraction, 1e15 prints as 1e+15 while 999999999999999
    // stays whole, booleans read 1 and 0, and an error cell keeps its code. An empty cell and a
    // formula with no cached value give null strings. A string formula shows its cached text =B2,
    // not its formula.
    EXPECT_EQ(preview.headerLabels,
              (QStringList{QStringLiteral("123456789"), QStringLiteral("12.5"),
                           QStringLiteral("0.1"), QStringLiteral("1e+15"),
                           QStringLiteral("999999999999999"), QStringLiteral("-7"),
                           QStringLiteral("0.30000000000000004"), QStringLiteral("1"),
                           QStringLiteral("0"), QStringLiteral("#N/A"), QStringLiteral(" نص "),
                           QStringLiteral("  اسم  "), QString(), QStringLiteral("123456789"),
                           QStringLiteral("=B2"), QString(), QStringLiteral("مضمن")}));
}

// An id column computed by a formula reads as its cached digits, never as the formula.
TEST_F(ImportPreviewTest, FormulaHeadersMapByTheirCachedText) {
    // Both headers are formulas whose cached values are header names. The second refers to an
    // empty cell, so only its cached value can make it an id header.
    const ExcelSheetPreview preview =
        previewRows({{XlsxTestCell::formula(QStringLiteral("\"اسم رب الأسرة\""),
                                            QStringLiteral("اسم رب الأسرة"), QStringLiteral("str")),
                      XlsxTestCell::formula(QStringLiteral("Z1"), QStringLiteral("رقم الهوية"),
                                            QStringLiteral("str"))}});
    EXPECT_EQ(preview.headerLabels,
              (QStringList{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")}));
    // Head id at column 1 shows that the cached text was matched, not the formula text.
    EXPECT_EQ(preview.suggestedMapping.value(ImportField::headId, -1), 1);
}

TEST_F(ImportPreviewTest, AGivenHeaderRowIsUsedUnchanged) {
    // Row 0 is the real header and rows 1 to 6 hold families, so row 5 is the family numbered 5.
    QVector<XlsxTestRow> rows{
        textRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                 QStringLiteral("رقم الجوال")})};
    for (int i = 1; i <= 6; ++i) {
        rows << textRow({QStringLiteral("أسرة ") + QString::number(i),
                         QStringLiteral("12345678") + QString::number(i),
                         QStringLiteral("ملاحظات")});
    }
    // Asking for row 5 takes it as the header even though it holds data. Its cells become the
    // labels, and only the notes text maps to a field.
    const ExcelSheetPreview preview = previewRows(rows, 5);
    EXPECT_EQ(preview.headerRowIndex, 5);
    EXPECT_EQ(preview.headerLabels,
              (QStringList{QStringLiteral("أسرة 5"), QStringLiteral("123456785"),
                           QStringLiteral("ملاحظات")}));
    EXPECT_EQ(preview.suggestedMapping, (ExcelColumnMapping{{ImportField::familyNotes, 2}}));

    // Row 7 is one past the last of the seven rows, so the preview throws the no-header-row rule,
    // whose failure text carries the Exception prefix.
    std::exception_ptr failure;
    try {
        previewRows(rows, 7);
    } catch (...) {
        failure = std::current_exception();
    }
    EXPECT_EQ(vasync::failureText(failure),
              QStringLiteral("Exception: ") + QStringLiteral("لم يتم العثور على صف العناوين."));
}

TEST_F(ImportPreviewTest, TheChosenSheetOrElseTheFirst) {
    // Two sheets with different headers. The second has three columns with the head name at column
    // 1, so the labels and the mapping show which sheet was read.
    const QByteArray bytes =
        XlsxTestPackage()
            .sheet(QStringLiteral("الأولى"),
                   {textRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")})})
            .sheet(QStringLiteral("الثانية"),
                   {textRow({QStringLiteral("رقم الهوية"), QStringLiteral("اسم رب الأسرة"),
                             QStringLiteral("رقم الجوال")})})
            .bytes();
    const auto file = pick(writeFile(QStringLiteral("two.xlsx"), bytes));
    ASSERT_TRUE(file.has_value());
    const auto importer = service();

    // The sheet is chosen by name, and sheetNames still lists every sheet in workbook order.
    const auto second = importer.preview(*file, 0, QStringLiteral("الثانية"));
    EXPECT_EQ(second.sheetNames,
              (QStringList{QStringLiteral("الأولى"), QStringLiteral("الثانية")}));
    EXPECT_EQ(second.selectedSheetName, QStringLiteral("الثانية"));
    EXPECT_EQ(second.headerLabels.size(), 3);
    EXPECT_EQ(second.suggestedMapping.value(ImportField::headName), 1);

    // No name at all and a name that matches no sheet both fall back to the first sheet rather
    // than failing.
    for (const std::optional<QString>& name :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("لا توجد"))}) {
        const auto first = importer.preview(*file, 0, name);
        EXPECT_EQ(first.selectedSheetName, QStringLiteral("الأولى"));
        EXPECT_EQ(first.headerLabels,
                  (QStringList{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")}));
    }
}
