/*
 * Builds workbooks in memory, runs them through the fixture's import service as a dry run or a
 * real import, then checks the summary, the report and the database rows. The cases cover the
 * reason given for each skipped row and the three import modes. They also cover batches of twenty
 * families per transaction, a stop at a progress report, a disk that fills up, and the order of
 * progress reports. Sheet rows are numbered from the header as row 1, so the k-th data row is
 * sheet row k + 1. Several cases make a family vanish through a second connection between the
 * import's two reads of existing head ids.
 */
#include <QTimer>

#include "src/core/errors/rule_error.h"
#include "tests/services/import_run/import_row_reasons.h"
#include "tests/services/import_run/import_run_fixture.h"

using testsupport::XlsxTestCell;
using testsupport::XlsxTestRow;
using namespace importreasons;

namespace {

// A write that breaks the national-id rule surfaces in the error row with the repository rule's
// own text, not a text from importreasons.
const QString kIdInUse = familyrules::kNationalIdInUse;

// Cells as the error rows give them: one text per label.
QStringList cells(QStringList texts) {
    while (texts.size() < 7) {
        texts << QString();
    }
    return texts;
}

}  // namespace

// Families before the sheet: 300000001 (to update), 300000002 (gone by the time the import
// reads its map), 300000003 with a spouse whose id an older record of 300000001 shares (its update
// fails), and 300000009, a member of 300000001 (a new family naming it as spouse fails alone).
class EveryReason : public ImportRunTest {
  protected:
    // Three families exist before each test; 300000002 is set to vanish, so a dry run and an
    // import each see it deleted at their map read.
    void SetUp() override {
        f1_ = familyWithHead(QStringLiteral("300000001"));
        // 300000009 becomes a member of 300000001, so row 13's new family, naming it as spouse,
        // fails on write while the rest of its batch goes on.
        addMember(f1_, QStringLiteral("300000009"));
        familyWithHead(QStringLiteral("300000002"));
        const qint64 f3 = familyWithHead(QStringLiteral("300000003"));
        addMember(f3, QStringLiteral("300000033"));
        // A second person with id 300000033 in 300000001 shares the spouse id that row 12 gives
        // for 300000003, so that update fails when written although the dry run plans it.
        exec(QStringLiteral(
                 "INSERT INTO Person (family_id, name, national_id) VALUES (?, 'x', '300000033')"),
             {f1_});
        vanishBeforeEachMapRead(QStringLiteral("300000002"));
    }

    // The trailing numbers are sheet rows. Row 15 has notes only and is no data row, so 15 rows
    // give 14 data rows.
    static QVector<XlsxTestRow> rows() {
        return {
            row({"أحمد", "400000001", "0599000001", "فاطمة", "400000011", "٧ أفراد"}),  // 2
            row({"محمد", "300000001"}),                                                 // 3
            row({"0599123456"}),                                                        // 4
            row({"400000002"}),                                                         // 5
            row({"خالد"}),                                                              // 6
            row({{}, {}, {}, "سعاد"}),                                                  // 7
            row({"سامي", "12345"}),                                                     // 8
            row({"أحمد ثاني", "400000001"}),                                            // 9
            row({{}, "400000003", "0599000003"}),                                       // 10
            row({"نادر", "300000002"}),                                                 // 11
            row({"سالم", "300000003", {}, "منى", "300000033"}),                         // 12
            row({"ليث", "400000004", {}, "ريم", "300000009"}),                          // 13
            row({"باسل", "٤٠٠٠٠٠٠٠٥"}),                                                 // 14
            row({{}, {}, {}, {}, {}, {}, "ملاحظة عامة"}),                               // 15
            row({{}, {}, {}, {}, "400000099"}),                                         // 16
        };
    }

    // The dry run's map read deletes 300000002. Re-adding it lets the import see it among the
    // existing head ids again, and the check avoids a second family with the same head id.
    void recreateVanishedFamily() {
        if (familyIdOf(QStringLiteral("300000002")) == 0) {
            familyWithHead(QStringLiteral("300000002"));
        }
    }

    qint64 f1_ = 0;
};

// Summary worked out: toCreate 3 (rows 2, 13, 14), toUpdate 2 (rows 3, 12), corrupt 1 (row 4, a
// phone alone), duplicate 1 (row 9). The errors are 7 (rows 5, 6, 7, 8, 10, 11, 16), and the seven
// groups sum to the 14 data rows.
TEST_F(EveryReason, DryRunCountsEachRowOnceAndWritesNothing) {
    const qint64 families = count(QStringLiteral("Family"));
    const qint64 persons = count(QStringLiteral("Person"));
    ExcelImportDryRunSummary expected;
    expected.dataRows = 14;
    expected.toCreate = 3;
    expected.toUpdate = 2;
    expected.skippedCorrupt = 1;
    expected.errors = 7;
    expected.duplicatesInFile = 1;
    expected.skippedByMode = 0;
    expected.large = false;
    EXPECT_EQ(dryRun(sheetFile(rows())), expected);
    // The dry run itself writes nothing. The one family and one person fewer are 300000002 and its
    // person, deleted by the second connection before the dry run read its map.
    EXPECT_EQ(count(QStringLiteral("Family")), families - 1);  // the one that vanished
    EXPECT_EQ(count(QStringLiteral("Person")), persons - 1);
}

// Against the dry run, rows 12 and 13 now fail at write time. This leaves 2 created (rows 2 and
// 14) and 1 updated (row 3), each failure adding a kIdInUse error row.
TEST_F(EveryReason, ImportCountsWritesAndReportsTheErrorRowsInRowOrder) {
    const ExcelImportReport report = import(sheetFile(rows()));
    EXPECT_EQ(report.rowsRead, 14);
    EXPECT_EQ(report.created, 2);
    EXPECT_EQ(report.updated, 1);
    EXPECT_EQ(report.skippedEmptyHeadId, 3);
    EXPECT_EQ(report.skippedInvalidHeadId, 1);
    EXPECT_EQ(report.skippedDuplicatesInFile, 1);
    EXPECT_EQ(report.skippedCorrupt, 1);
    EXPECT_EQ(report.skippedByMode, 0);
    EXPECT_FALSE(report.cancelled);
    EXPECT_EQ(report.headerLabels, labels());
    // Error rows come in sheet-row order whatever the stage that rejected them. Corrupt row 4 and
    // non-data row 15 give no error row.
    const QVector<ExcelImportErrorRow> expected = {
        {5, kIdInNameColumn, cells({"400000002"})},
        {6, kIdMissingBesideName, cells({"خالد"})},
        {7, kIdEmpty, cells({{}, {}, {}, "سعاد"})},
        {8, kIdInvalid, cells({"سامي", "12345"})},
        {9, kDuplicate, cells({"أحمد ثاني", "400000001"})},
        {10, kNameEmpty, cells({{}, "400000003", "0599000003"})},
        {11, kNotFound, cells({"نادر", "300000002"})},
        {12, kIdInUse, cells({"سالم", "300000003", {}, "منى", "300000033"})},
        {13, kIdInUse, cells({"ليث", "400000004", {}, "ريم", "300000009"})},
        {16, kIdEmpty, cells({{}, {}, {}, {}, "400000099"})},
    };
    EXPECT_EQ(report.errorRows, expected);

    const qint64 created = familyIdOf(QStringLiteral("400000001"));
    ASSERT_NE(created, 0);
    // "٧ أفراد" in the members column is folded to 7, and the spouse becomes the family's second
    // person.
    EXPECT_EQ(family(created).membersCount, 7);
    EXPECT_EQ(family(created).phone, QStringLiteral("0599000001"));
    ASSERT_EQ(persons(created).size(), 2);
    EXPECT_EQ(persons(created).at(1).nationalId, QStringLiteral("400000011"));
    EXPECT_EQ(persons(created).at(1).relationToHead, QStringLiteral("زوج/زوجة"));
    // Row 14's head id in Arabic-Indic digits is folded to 400000005 and created.
    EXPECT_NE(familyIdOf(QStringLiteral("400000005")), 0);
    // Row 13's family is not left half-written when its spouse conflicts.
    EXPECT_EQ(familyIdOf(QStringLiteral("400000004")), 0);
    EXPECT_EQ(family(f1_).headName, QStringLiteral("محمد"));
    // Of the three seeded families, 300000002 vanished, so 300000001 and 300000003 remain, plus
    // the two created.
    EXPECT_EQ(count(QStringLiteral("Family")), 4);
}

TEST_F(EveryReason, DryRunAndImportAgreeOnWhatTheyPlan) {
    const ExcelImportDryRunSummary summary = dryRun(sheetFile(rows()));
    recreateVanishedFamily();
    const ExcelImportReport report = import(sheetFile(rows()));
    EXPECT_EQ(report.rowsRead, summary.dataRows);
    EXPECT_EQ(report.skippedCorrupt, summary.skippedCorrupt);
    EXPECT_EQ(report.skippedDuplicatesInFile, summary.duplicatesInFile);
    // What the dry run cannot know: one update and one insert fail when written.
    EXPECT_EQ(report.created + 1, summary.toCreate);
    // 1 + 1 = 2 and 2 + 1 = 3: the failed writes of rows 12 and 13 are the only difference.
    EXPECT_EQ(report.updated + 1, summary.toUpdate);
}

namespace {

// The summary initializer is read in the order dataRows, toCreate, toUpdate, skippedCorrupt,
// errors, duplicatesInFile, skippedByMode, large. For updateOnly this gives 3 data rows, 1 update
// (300000001), 1 error (300000002 missing from the map) and 1 skipped by mode (the new 400000001).
struct ModeCase {
    const char* name;
    ExcelImportMode mode;
    ExcelImportDryRunSummary summary;
    int created;
    int updated;
    int byMode;
    QVector<ExcelImportErrorRow> errorRows;
};

// Lets googletest print a failing parameter as its case name rather than as raw bytes.
void PrintTo(const ModeCase& c, std::ostream* os) {
    *os << c.name;
}

// Rows: a new family, family 300000001 that exists, family 300000002 that vanishes from the map.
const ModeCase kModes[] = {
    {"insertOnly", ExcelImportMode::insertOnly, {3, 1, 0, 0, 0, 0, 2, false}, 1, 0, 2, {}},
    {"updateOnly",
     ExcelImportMode::updateOnly,
     {3, 0, 1, 0, 1, 0, 1, false},
     0,
     1,
     1,
     {{4, kNotFound, cells({"نادر", "300000002"})}}},
    {"upsert",
     ExcelImportMode::upsert,
     {3, 1, 1, 0, 1, 0, 0, false},
     1,
     1,
     0,
     {{4, kNotFound, cells({"نادر", "300000002"})}}},
};

// In insertOnly the vanished 300000002 is still among the existing head ids read before the map,
// so it is skipped by mode and gives no kNotFound row.
class Modes : public ImportRunTest, public ::testing::WithParamInterface<ModeCase> {
  protected:
    void SetUp() override {
        familyWithHead(QStringLiteral("300000001"));
        familyWithHead(QStringLiteral("300000002"));
        vanishBeforeEachMapRead(QStringLiteral("300000002"));
    }

    static PickedExcelFile file() {
        return sheetFile(
            {row({"جديد", "400000001"}), row({"محمد", "300000001"}), row({"نادر", "300000002"})});
    }
};

}  // namespace

TEST_P(Modes, DecideWhichRowsAreWritten) {
    const ModeCase& c = GetParam();
    // This dry run's map read deletes 300000002, so the next line re-adds it before the import
    // deletes it again at its own map read.
    EXPECT_EQ(dryRun(file(), c.mode), c.summary);
    familyWithHead(QStringLiteral("300000002"));
    const ExcelImportReport report = import(file(), c.mode);
    EXPECT_EQ(report.created, c.created);
    EXPECT_EQ(report.updated, c.updated);
    EXPECT_EQ(report.skippedByMode, c.byMode);
    EXPECT_EQ(report.errorRows, c.errorRows);
    EXPECT_EQ(familyIdOf(QStringLiteral("400000001")) != 0, c.created == 1);
    // When no update ran, 300000001 keeps the head name familyWithHead gave it.
    EXPECT_EQ(family(familyIdOf(QStringLiteral("300000001"))).headName,
              c.updated == 1 ? QStringLiteral("محمد") : QStringLiteral("رب الأسرة"));
}

// The case name becomes the test's name, so each mode appears as EachMode/Modes.<name>.
INSTANTIATE_TEST_SUITE_P(EachMode, Modes, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(info.param.name); });

// Forty-five inserts split at twenty per transaction: 20 + 20 + 5. Each family writes a head and a
// spouse, hence 90 persons.
TEST_F(ImportRunTest, FortyFiveNewFamiliesGoInBatchesOfTwentyTwentyAndFive) {
    forgetServiceStatements();
    const ExcelImportReport report = import(sheetFile(newFamilies(45)));
    EXPECT_EQ(report.created, 45);
    EXPECT_EQ(familyInsertsPerTransaction(), (QVector<int>{20, 20, 5}));
    EXPECT_EQ(count(QStringLiteral("Family")), 45);
    EXPECT_EQ(count(QStringLiteral("Person")), 90);
}

// Importing reports come at done 0, 50, 100 and the end. Cancelling at 50 stops inside the third
// batch (rows 41 to 60), which is not committed, so only two whole batches, 40 families, remain.
TEST_F(ImportRunTest, AStopAtTheReportForRowFiftyLeavesFortyWholeFamilies) {
    auto cancellation = std::make_shared<ImportCancellation>();
    QVector<ExcelImportProgress> importing;
    const ExcelImportReport report = import(
        sheetFile(newFamilies(120)), ExcelImportMode::upsert, mapping(),
        [&](const ExcelImportProgress& p) {
            if (p.phase == ExcelImportPhase::importing) {
                importing << p;
                if (p.done == 50) {
                    cancellation->requestCancel();
                }
            }
        },
        cancellation);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(report.created, 40);
    // All 120 rows were read and scanned before the importing phase began, so the stop leaves
    // rowsRead whole.
    EXPECT_EQ(report.rowsRead, 120);
    // Only the reports at 0 and 50 arrive; the stop prevents the one at 100.
    ASSERT_EQ(importing.size(), 2);
    EXPECT_EQ(importing.last().done, 50);
    // currentRow is the sheet row of the last data row done: 50 + 1, the header being row 1.
    EXPECT_EQ(importing.last().currentRow, 51);
    EXPECT_EQ(count(QStringLiteral("Family")), 40);
    EXPECT_EQ(count(QStringLiteral("Person")), 80);
    // Each remaining family has exactly its head and spouse, so no family was cut in half by the
    // stop.
    EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Family f WHERE (SELECT COUNT(*) FROM "
                                    "Person p WHERE p.family_id = f.id) <> 2"))
                  .first()
                  .at(0)
                  .toInt(),
              0);
}

// The disk fills up after a few batches (SQLite's page limit gives the same SQLITE_FULL): the
// import ends there as a stop would, with the committed batches whole and no error row for the
// rows it did not get to. Rows 2-11 update families already there, in place.
TEST_F(ImportRunTest, AFullDiskStopsTheImportKeepingTheCommittedBatches) {
    // Ten families already there; rows 2 to 11 update them, and their 2000-character notes make
    // every write large.
    for (int i = 0; i < 10; ++i) {
        familyWithHead(QString::number(300000000 + i));
    }
    const QString notes(2000, QLatin1Char('x'));
    QVector<testsupport::XlsxTestRow> rows;
    for (int i = 0; i < 10; ++i) {
        rows << row({QStringLiteral("محدَّث %1").arg(i), QString::number(300000000 + i), {}, {},
                     {}, {}, notes});
    }
    for (int i = 0; i < 120; ++i) {
        rows << row({QStringLiteral("رب %1").arg(i), QString::number(400000000 + i), {},
                     QStringLiteral("زوجة %1").arg(i), QString::number(450000000 + i), {}, notes});
    }
    // Both cases run on the same file in turn. In the second, families created by the first are
    // updates, and the page limit is counted from the file as the first left it.
    const struct {
        const char* name;
        int pages;
        bool someCreated;
    } cases[] = {{"after some batches", 40, true}, {"at the first new family", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Zero pages lets the in-place updates go through but fails the first insert that needs a
        // new page.
        limitServiceFileGrowth(c.pages);
        const qint64 before = count(QStringLiteral("Family"));
        const ExcelImportReport report = import(sheetFile(rows));
        EXPECT_TRUE(report.stoppedDiskFull);
        // A full disk ends the run as a stop does: cancelled is set too, and rows not reached get
        // no error row.
        EXPECT_TRUE(report.cancelled);
        EXPECT_TRUE(report.errorRows.isEmpty()) << report.errorRows.size();
        EXPECT_EQ(report.rowsRead, 130);
        // Only committed batches of twenty survive; the batch that hit SQLITE_FULL is rolled back
        // whole.
        EXPECT_EQ(report.created % 20, 0) << "whole batches only";
        EXPECT_LT(report.created, 120);
        EXPECT_EQ(report.created > 0, c.someCreated) << report.created;
        EXPECT_EQ(count(QStringLiteral("Family")), before + report.created);
        EXPECT_EQ(select(QStringLiteral("SELECT COUNT(*) FROM Family f WHERE head_id LIKE '4%' "
                                        "AND (SELECT COUNT(*) FROM Person p WHERE p.family_id "
                                        "= f.id) <> 2"))
                      .first()
                      .at(0)
                      .toInt(),
                  0);
    }
}

// Each report queues a zero-delay timer. If the next report arrives before that timer fired, the
// event loop did not turn between the two and turnsMissed grows.
TEST_F(ImportRunTest, ReportsProgressInOrderAndLetsTheEventLoopTurnAfterEachReport) {
    // The timers' context: they are dropped with it at the test's end, before the captured locals
    // go out of scope.
    QObject alive;
    QVector<ExcelImportProgress> reports;
    int turnsMissed = 0;
    bool turned = true;
    const ExcelImportReport report =
        import(sheetFile(newFamilies(120)), ExcelImportMode::upsert, mapping(),
               [&](const ExcelImportProgress& p) {
                   if (!turned) {
                       ++turnsMissed;
                   }
                   turned = false;
                   QTimer::singleShot(0, &alive, [&] { turned = true; });
                   reports << p;
               });
    EXPECT_EQ(report.created, 120);
    EXPECT_EQ(turnsMissed, 0);
    const auto phaseOf = [](const ExcelImportProgress& p) {
        return p.phase;
    };
    QVector<ExcelImportPhase> phases;
    std::transform(reports.begin(), reports.end(), std::back_inserter(phases), phaseOf);
    using P = ExcelImportPhase;
    // One report each for preparing, decoding and scanning (120 rows stay under the scan's step of
    // 200), then four importing reports.
    EXPECT_EQ(phases, (QVector<P>{P::preparing, P::decoding, P::scanning, P::importing,
                                  P::importing, P::importing, P::importing}));
    const auto numbers = [](const ExcelImportProgress& p) {
        return std::array<int, 3>{p.done, p.total, p.currentRow};
    };
    // The scan ends having seen all 120 rows, its currentRow the last sheet row, 121.
    EXPECT_EQ(numbers(reports[2]), (std::array<int, 3>{120, 120, 121}));
    // Importing starts at done 0, currentRow 1 (the header). It then reports every 50 rows (50,
    // 100) and once more at the end (120).
    EXPECT_EQ(numbers(reports[3]), (std::array<int, 3>{0, 120, 1}));
    EXPECT_EQ(numbers(reports[4]), (std::array<int, 3>{50, 120, 51}));
    EXPECT_EQ(numbers(reports[5]), (std::array<int, 3>{100, 120, 101}));
    EXPECT_EQ(numbers(reports[6]), (std::array<int, 3>{120, 120, 121}));
}

// With 450 rows the scan reports at 200 and 400, then once at the end with done = total = 450 and
// currentRow 451.
TEST_F(ImportRunTest, TheScanReportsEveryTwoHundredRowsFromTheHeader) {
    QVector<ExcelImportProgress> scanning;
    import(sheetFile(newFamilies(450)), ExcelImportMode::upsert, mapping(),
           [&](const ExcelImportProgress& p) {
               if (p.phase == ExcelImportPhase::scanning) {
                   scanning << p;
}
});
ASSERT_EQ(scanning.size(), 3);
EXPECT_EQ(scanning[0].done, 200);
EXPECT_EQ(scanning[1].done, 400);
EXPECT_EQ(scanning[2].done, 450);
EXPECT_EQ(scanning[2].total, 450);
EXPECT_EQ(scanning[2].currentRow, 451);
}

// Row 5 has head id 600000001 but no name, so it is an error. Row 9 repeats that id and counts as
// a duplicate although the first row never imported. Six families are created from 500000001 to
// 500000006.
TEST_F(ImportRunTest, ARowRepeatsAnEarlierHeadIdEvenWhenTheEarlierRowWasSkipped) {
    const ExcelImportReport report =
        import(sheetFile({row({"أ", "500000001"}), row({"ب", "500000002"}), row({"ج", "500000003"}),
                          row({{}, "600000001"}), row({"د", "500000004"}), row({"هـ", "500000005"}),
                          row({"و", "500000006"}), row({"ز", "600000001"})}));
    EXPECT_EQ(report.created, 6);
    EXPECT_EQ(report.skippedDuplicatesInFile, 1);
    EXPECT_EQ(report.errorRows,
              (QVector<ExcelImportErrorRow>{{5, kNameEmpty, cells({{}, "600000001"})},
                                            {9, kDuplicate, cells({"ز", "600000001"})}}));
    EXPECT_EQ(familyIdOf(QStringLiteral("600000001")), 0);
}

// The head id and phone use Arabic-Indic digits and the spouse id the extended (Persian) forms.
// All three are stored as ASCII digits.
TEST_F(ImportRunTest, AHeadIdInArabicIndicDigitsIsFoldedAndAccepted) {
    const ExcelImportReport report =
        import(sheetFile({row({"أحمد", "٤٠٠٠٠٠٠٠١", "٠٥٩٩١٢٣٤٥٦", "فاطمة", "۴۰۰۰۰۰۰۱۱"})}));
    EXPECT_EQ(report.created, 1);
    const qint64 id = familyIdOf(QStringLiteral("400000001"));
    ASSERT_NE(id, 0);
    EXPECT_EQ(family(id).phone, QStringLiteral("0599123456"));
    ASSERT_EQ(persons(id).size(), 2);
    EXPECT_EQ(persons(id).at(1).nationalId, QStringLiteral("400000011"));
}

namespace {

struct NameCellCase {
    const char* name;
    // An empty reason means the case is expected to be corrupt: counted in skippedCorrupt with no
    // error row.
    QString reason;  // empty: corrupt, no error row
};

}  // namespace

// A head-id cell left empty, and what the name cell holds then.
TEST_F(ImportRunTest, ANameCellLikeAPhoneNumberMakesTheRowCorrupt) {
    // Phone-like texts (ten digits starting 0, symbols, + or brackets) make the row corrupt.
    // Exactly nine digits, in any digit script, read as a head id in the wrong column. Anything
    // else is a name with its id missing.
    const QVector<NameCellCase> cases = {
        {"0599123456", {}},
        {"٠٥٩٩١٢٣٤٥٦", {}},
        {"📞 للتواصل", {}},
        {"☎", {}},
        {"+970 599 12", {}},
        {"(059) 91-234", {}},
        {"599123456", kIdInNameColumn},
        {"123456789", kIdInNameColumn},
        {"١٢٣٤٥٦٧٨٩", kIdInNameColumn},
        {"123 45", kIdMissingBesideName},
        {"0599", kIdMissingBesideName},
        {"أحمد", kIdMissingBesideName},
    };
    QVector<XlsxTestRow> rows;
    QVector<ExcelImportErrorRow> errors;
    int corrupt = 0;
    for (int i = 0; i < cases.size(); ++i) {
        const QString name = QString::fromUtf8(cases[i].name);
        rows << row({name});
        if (cases[i].reason.isEmpty()) {
            ++corrupt;
        } else {
            // Case i sits in sheet row i + 2, after the header.
            errors << ExcelImportErrorRow{i + 2, cases[i].reason, cells({name})};
        }
    }
    const ExcelImportDryRunSummary summary = dryRun(sheetFile(rows));
    // Corrupt rows still count as data rows; every non-corrupt case is one error, since none has a
    // head id.
    EXPECT_EQ(summary.dataRows, cases.size());
    EXPECT_EQ(summary.skippedCorrupt, corrupt);
    EXPECT_EQ(summary.errors, cases.size() - corrupt);
    const ExcelImportReport report = import(sheetFile(rows));
    EXPECT_EQ(report.skippedCorrupt, corrupt);
    EXPECT_EQ(report.errorRows, errors);
}

// Here only a nine-digit spouse id, a ten-digit phone or a spouse's name makes a row data. A
// members count and notes alone do not, nor do whitespace or too-short numbers.
TEST_F(ImportRunTest, OnlyRowsWithSomethingOfAFamilyAreDataRows) {
    const ExcelImportDryRunSummary summary = dryRun(sheetFile({
        row({{}, {}, {}, {}, "400000001"}),        // a spouse's id alone: data
        row({{}, {}, {}, {}, "40000000"}),         // eight digits: not
        row({{}, {}, "0599123456"}),               // a phone of ten digits: data
        row({{}, {}, "05991234"}),                 // eight: not
        row({{}, {}, {}, {}, {}, "5", "ملاحظة"}),  // count and notes: not
        row({{}, {}, {}, "سعاد"}),                 // a spouse's name: data
        row({"   "}),                              // blank: not
    }));
    // Each of the three data rows lacks a head id, so each is an error.
    EXPECT_EQ(summary.dataRows, 3);
    EXPECT_EQ(summary.errors, 3);
}

// Each of the first four spouses is rejected (the head's own id, eight digits, no id, no name),
// yet the family is created alone with members count 1. No error row is added.
TEST_F(ImportRunTest, ASpouseThatDoesNotFitIsDroppedAndTheFamilyImported) {
    const ExcelImportReport report = import(sheetFile({
        row({"أ", "400000001", {}, "زوجة", "400000001"}),   // the head's own id
        row({"ب", "400000002", {}, "زوجة", "40000002"}),    // eight digits
        row({"ج", "400000003", {}, "زوجة"}),                // no id
        row({"د", "400000004", {}, {}, "400000014"}),       // no name
        row({"هـ", "400000005", {}, "زوجة", "٤٠٠٠٠٠٠١٥"}),  // folded: kept
    }));
    EXPECT_EQ(report.created, 5);
    EXPECT_TRUE(report.errorRows.isEmpty());
    for (const char* id : {"400000001", "400000002", "400000003", "400000004"}) {
        const qint64 f = familyIdOf(QString::fromUtf8(id));
        EXPECT_EQ(persons(f).size(), 1) << id;
        EXPECT_EQ(family(f).membersCount, 1) << id;
    }
    const qint64 kept = familyIdOf(QStringLiteral("400000005"));
    ASSERT_EQ(persons(kept).size(), 2);
    EXPECT_EQ(persons(kept).at(1).nationalId, QStringLiteral("400000015"));
}

// The large flag turns on at exactly 3000 data rows. The Family count checks that neither dry run
// wrote anything.
TEST_F(ImportRunTest, ThreeThousandDataRowsAreALargeImportAndOneLessIsNot) {
    EXPECT_FALSE(dryRun(sheetFile(newFamilies(2999))).large);
    const ExcelImportDryRunSummary summary = dryRun(sheetFile(newFamilies(3000)));
    EXPECT_TRUE(summary.large);
    EXPECT_EQ(summary.dataRows, 3000);
    EXPECT_EQ(summary.toCreate, 3000);
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

// Here head id is mapped to column 2, which is empty, and column 1 holds the spouse's id. Both
// header wordings must leave the head id empty rather than take 700000002, so the row ends as
// kIdMissingBesideName.
TEST_F(ImportRunTest, TheSpousesIdColumnNeverLendsItsIdToAnEmptyHeadId) {
    const ExcelColumnMapping map = {{ImportField::headName, 0},
                                    {ImportField::spouseId, 1},
                                    {ImportField::headId, 2},
                                    {ImportField::spouseName, 3}};
    const QVector<QPair<QString, QString>> headers = {
        {QStringLiteral("هوية الزوجة"), QStringLiteral("هوية رب الأسرة")},
        {QStringLiteral("رقم هوية الزوجة"), QStringLiteral("هوية رب الأسرة 2")},
    };
    for (const auto& [spouseIdLabel, headIdLabel] : headers) {
        const QStringList header = {QStringLiteral("اسم رب الأسرة"), spouseIdLabel, headIdLabel,
                                    QStringLiteral("اسم الزوجة")};
        const ExcelImportReport report =
            import(sheetFile({row({"أحمد", "700000002", {}, "فاطمة"})}, header),
                   ExcelImportMode::upsert, map);
        EXPECT_EQ(report.created, 0) << headIdLabel.toStdString();
        EXPECT_EQ(report.skippedEmptyHeadId, 1) << headIdLabel.toStdString();
        ASSERT_EQ(report.errorRows.size(), 1);
        EXPECT_EQ(report.errorRows.first().reason, kIdMissingBesideName);
    }
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

// Head id has no mapping here, yet column 2's 700000001 becomes the head id. Column 1 stays the
// spouse's id, giving two persons.
TEST_F(ImportRunTest, AnUnmappedIdColumnStillGivesAnEmptyHeadIdItsValue) {
    const QStringList header = {QStringLiteral("اسم رب الأسرة"), QStringLiteral("هوية الزوجة"),
                                QStringLiteral("رقم الهوية"), QStringLiteral("اسم الزوجة")};
    const ExcelColumnMapping map = {
        {ImportField::headName, 0}, {ImportField::spouseId, 1}, {ImportField::spouseName, 3}};
    const ExcelImportReport report =
        import(sheetFile({row({"أحمد", "700000002", "700000001", "فاطمة"})}, header),
               ExcelImportMode::upsert, map);
    EXPECT_EQ(report.created, 1);
    const qint64 f = familyIdOf(QStringLiteral("700000001"));
    ASSERT_NE(f, 0);
    ASSERT_EQ(persons(f).size(), 2);
    EXPECT_EQ(persons(f).at(1).nationalId, QStringLiteral("700000002"));
}

// Digits are folded before the number is read, so "۱۲" gives 12. A cell with no number, or none at
// all, gives 2 here, the head and spouse each row has.
TEST_F(ImportRunTest, TheMembersCountFoldsArabicIndicDigitsFirst) {
    const QVector<QPair<QString, qint64>> cases = {
        {QStringLiteral("٧ أفراد"), 7}, {QStringLiteral("٧"), 7},
        {QStringLiteral("7 أفراد"), 7}, {QStringLiteral("۱۲"), 12},
        {QStringLiteral("أفراد"), 2},   {QString(), 2},
    };
    QVector<XlsxTestRow> rows;
    for (int i = 0; i < cases.size(); ++i) {
        rows << row({QStringLiteral("أ"),
                     QString::number(400000001 + i),
                     {},
                     QStringLiteral("ب"),
                     QString::number(500000001 + i),
                     cases[i].first});
    }
    // Six rows and six families; each row's head id 400000001 + i finds its expected count.
    EXPECT_EQ(import(sheetFile(rows)).created, cases.size());
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(family(familyIdOf(QString::number(400000001 + i))).membersCount, cases[i].second)
            << cases[i].first.toStdString();
    }
}

// The family's phone, camp and notes and the head's gender are set outside the sheet. The update
// maps only name, head id and notes.
TEST_F(ImportRunTest, AnUpdateLeavesTheFieldsOfColumnsTheSheetLacks) {
    FamilyDraft d = familyDraft(QStringLiteral("أحمد"), QStringLiteral("300000001"));
    d.phone = QStringLiteral("0599000001");
    d.campName = QStringLiteral("المخيم");
    d.notes = QStringLiteral("ملاحظة");
    const qint64 f = await(repo().createFamilyOnly(d));
    PersonDraft head = personDraft(QStringLiteral("أحمد"), QStringLiteral("300000001"), true);
    head.gender = QStringLiteral("ذكر");
    await(repo().savePerson(head, f));
    // Phone and camp have no mapped column, so the update must keep them; only the head name
    // changes.
    const ExcelColumnMapping map = {
        {ImportField::headName, 0}, {ImportField::headId, 1}, {ImportField::familyNotes, 6}};
    const ExcelImportReport report =
        import(sheetFile({row({"أحمد محمد", "300000001"})}), ExcelImportMode::updateOnly, map);
    EXPECT_EQ(report.updated, 1);
    const Family after = family(f);
    EXPECT_EQ(after.headName, QStringLiteral("أحمد محمد"));
    EXPECT_EQ(after.phone, QStringLiteral("0599000001"));
    EXPECT_EQ(after.campName, QStringLiteral("المخيم"));
    EXPECT_EQ(after.notes, QStringLiteral("ملاحظة"));  // mapped, but blank: not given
    EXPECT_EQ(persons(f).first().gender, QStringLiteral("ذكر"));
}

// newFamilies(20, 350000050) gives spouse ids 400000050 + i. The twelfth family (i = 11, head
// 350000061, sheet row 13) names 400000061, already a member elsewhere.
TEST_F(ImportRunTest, AFailedBatchIsReplayedOneByOneAndTheFamilyThatFailsAgainIsAnErrorRow) {
    const qint64 other = familyWithHead(QStringLiteral("300000001"));
    addMember(other, QStringLiteral("400000061"));  // the spouse id of the sheet's 12th family
    forgetServiceStatements();
    const ExcelImportReport report = import(sheetFile(newFamilies(20, 350000050)));
    // Of 20 families, 19 are created after the replay and the twelfth fails again; with the seeded
    // family, 20 stay in Family.
    EXPECT_EQ(report.created, 19);
    EXPECT_EQ(report.skippedDuplicatesInFile, 0);
    ASSERT_EQ(report.errorRows.size(), 1);
    EXPECT_EQ(report.errorRows.first().rowNumber, 13);
    EXPECT_EQ(report.errorRows.first().reason, kIdInUse);
    EXPECT_EQ(report.errorRows.first().cells.at(1), QStringLiteral("350000061"));
    // The batch rolls back after its twelfth insert. Then each of the 20 families goes in its own
    // transaction, the failing one counting its insert before its rollback.
    QVector<int> expected{12};  // rolled back at the twelfth, then one per call
    expected.insert(expected.end(), 20, 1);
    EXPECT_EQ(familyInsertsPerTransaction(), expected);
    EXPECT_EQ(count(QStringLiteral("Family")), 20);
}

TEST_F(ImportRunTest, AFileThePickerSanitisedIsNotSanitisedAgainAndImports) {
    PickedExcelFile file = sheetFile(newFamilies(3));
    // Marks the bytes as sanitised by the picker; both runs then work from them as given.
    file.cache = std::make_shared<PickedExcelFile::Cache>();
    file.cache->sanitised = true;
    EXPECT_EQ(dryRun(file).toCreate, 3);
    EXPECT_EQ(import(file).created, 3);
}

// A missing sheet fails both the import and the dry run with the same rule error. Bytes that are
// no zip fail with a text starting "ZIP: ". Either way no family is written.
TEST_F(ImportRunTest, FailuresOfTheFileEndTheRunAndWriteNothing) {
    const auto failureOfImport = [&](const PickedExcelFile& file, const QString& sheet) {
        return failureOf(service().importFile(std::make_shared<ImportCancellation>(), mapping(),
                                              file, 0, ExcelImportMode::upsert, {}, sheet));
    };
    EXPECT_EQ(failureOfImport(sheetFile(newFamilies(3)), QStringLiteral("أخرى")),
              rule(QStringLiteral("الورقة المحددة غير موجودة.")));
    EXPECT_EQ(failureOf(service().dryRunImport(mapping(), sheetFile(newFamilies(3)), 0,
                                               ExcelImportMode::upsert, QStringLiteral("أخرى"))),
              rule(QStringLiteral("الورقة المحددة غير موجودة.")));
    const QString notZip =
        failureOfImport(PickedExcelFile{QByteArray("not a zip"), nullptr}, kSheet);
    EXPECT_TRUE(notZip.startsWith(QStringLiteral("ZIP: "))) << notZip.toStdString();
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

// The same kinds of rows as elsewhere, but every text a shared string. The phone-only row is
// corrupt, "12345" is an invalid id, and the first and last rows create families.
TEST_F(ImportRunTest, AWorkbookInSharedStringsIsSanitisedOnTheWorkerAndImportsTheSame) {
    const QStringList header = labels();
    const QVector<QStringList> texts = {
        {"أحمد", "400000001", "0599000001", "فاطمة", "400000011", "٥ أفراد", "ملاحظة"},
        {"0599123456"},
        {"سامي", "12345"},
        {"خالد", "400000002", {}, "منى", "400000012"},
    };
    QVector<XlsxTestRow> shared{sharedSheetRow(header)};
    for (const QStringList& t : texts) {
        shared << sharedSheetRow(t);
    }
    const PickedExcelFile file{testsupport::XlsxTestPackage().sheet(kSheet, shared).bytes(),
                               nullptr};
    ExcelImportDryRunSummary expected;
    expected.dataRows = 4;
    expected.toCreate = 2;
    expected.skippedCorrupt = 1;
    expected.errors = 1;
    EXPECT_EQ(dryRun(file), expected);
    const ExcelImportReport report = import(file);
    EXPECT_EQ(report.created, 2);
    EXPECT_EQ(report.headerLabels, header);
    EXPECT_EQ(report.errorRows,
              (QVector<ExcelImportErrorRow>{{4, kIdInvalid, cells({"سامي", "12345"})}}));
    // "٥ أفراد" read from a shared string folds to 5, and the notes come through unchanged.
    EXPECT_EQ(family(familyIdOf(QStringLiteral("400000001"))).membersCount, 5);
    EXPECT_EQ(family(familyIdOf(QStringLiteral("400000001"))).notes, QStringLiteral("ملاحظة"));
}
