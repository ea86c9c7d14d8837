/*
 * Runs the preview over workbooks saved by other spreadsheet programs and kept as fixture files on
 * disk. Each case gives the expected sheet names, the header row the detector should find and the
 * full suggested mapping. The preview uses default arguments, so the first sheet is read and the
 * service searches for the header.
 */
#include <gtest/gtest.h>

#include "tests/services/import_preview/import_preview_fixture.h"

namespace {

// file is a name inside the fixtures folder; mapping is compared whole.
struct FixtureCase {
    const char* file;
    QStringList sheetNames;
    int headerRow;
    ExcelColumnMapping mapping;
};

const FixtureCase kFixtureCases[] = {
    {"gnumeric_families.xlsx",
     {QStringLiteral("الأسر.csv"), QStringLiteral("second.csv")},
     1,
     {{ImportField::headName, 0},
      {ImportField::headId, 1},
      {ImportField::phone, 2},
      {ImportField::membersCount, 3},
      {ImportField::familyNotes, 4}}},
    {"openpyxl_families.xlsx",
     {QStringLiteral("الأسر"), QStringLiteral("ملاحظات")},
     2,
     {{ImportField::headName, 1},
      {ImportField::headId, 2},
      {ImportField::phone, 3},
      {ImportField::membersCount, 4},
      {ImportField::familyNotes, 5}}},
    {"openpyxl_shared.xlsx",
     {QStringLiteral("الأسر"), QStringLiteral("ملاحظات")},
     2,
     {{ImportField::headName, 1},
      {ImportField::headId, 2},
      {ImportField::phone, 3},
      {ImportField::membersCount, 4},
      {ImportField::familyNotes, 5}}},
};

class SavedWorkbook : public ImportPreviewTest,
                      public ::testing::WithParamInterface<FixtureCase> {};

}  // namespace

// Workbooks saved by other programs: titles above the header, a serial column, character
// references, shared or inline strings.
TEST_P(SavedWorkbook, IsPickedAndPreviewed) {
    const FixtureCase& c = GetParam();
    // The folder macro is a string literal, joined to the slash at compile time.
    const auto file = pick(QStringLiteral(VELMORA_XLSX_FIXTURES "/") + QString::fromLatin1(c.file));
    ASSERT_TRUE(file.has_value());
    const ExcelSheetPreview preview = service().preview(*file);
    EXPECT_EQ(preview.sheetNames, c.sheetNames);
    EXPECT_EQ(preview.selectedSheetName, c.sheetNames.first());
    EXPECT_EQ(preview.headerRowIndex, c.headerRow);
    EXPECT_EQ(preview.suggestedMapping, c.mapping);
    // The label at the head name's column must be the head name header, which ties the labels and
    // the mapping to the same row.
    EXPECT_EQ(preview.headerLabels.value(c.mapping.value(ImportField::headName)),
              QStringLiteral("اسم رب الأسرة"));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SavedWorkbook, ::testing::ValuesIn(kFixtureCases),
                         [](const auto& info) {
                             // Names drop everything from the first dot, so gnumeric_families.xlsx
                             // becomes gnumeric_families, since a dot is not allowed in a test
                             // name.
                             std::string name = info.param.file;
                             return name.substr(0, name.find('.'));
                         });
