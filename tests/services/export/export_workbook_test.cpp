/*
 * Builds each kind of workbook in memory over the fixed families: the family export, the aid
 * export, the import template and the import error rows. Each workbook is passed through the
 * openpyxl dump and its sheet name, rows, cell types, merges and styles are checked. Each case
 * builds its bytes while the executed SQL is collected, and any write statement fails the case.
 * The dumped JSON is then handed to that case's check. A second test converts the family export
 * with LibreOffice, when it is installed, and compares its CSV with the same dump row by row.
 */
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <functional>

#include "src/services/excel_arabic_sheet_styles.h"
#include "src/services/excel_import_service.h"
#include "tests/services/export/export_fixture.h"

namespace {

// These are the two flag texts the exports write for true and false.
const QString kYes = QStringLiteral("نعم");
const QString kNo = QStringLiteral("لا");

// One family of each shape the export must tell apart.
class ExportWorkbookTest : public ExportTest {
  protected:
    // Family 1 has a head, a spouse and a child. Family 2 has no persons. Family 3 has a head and
    // two spouse candidates, with id 33 inserted before 32. Family 4 has a spouse but no head.
    // Exports list families by descending id, so in the family sheet they appear as 4, 3, 2, 1.
    void SetUp() override {
        // The note "=1+1" must come out as text, not as a formula.
        insertFamily(1, QStringLiteral("400000001"), QStringLiteral("أحمد"),
                     {{QStringLiteral("phone"), QStringLiteral("0599000001")},
                      {QStringLiteral("alt_phone"), QStringLiteral("0599000002")},
                      {QStringLiteral("members_count"), 4},
                      {QStringLiteral("camp_support_count"), 2},
                      {QStringLiteral("CampName"), QStringLiteral("مخيم 1")},
                      {QStringLiteral("RepresentativeName"), QStringLiteral("ممثل")},
                      {QStringLiteral("housing_status"), QStringLiteral("خيمة")},
                      {QStringLiteral("support_type"), QStringLiteral("غذائي")},
                      {QStringLiteral("notes"), QStringLiteral("=1+1")}});
        // The birth date's surrounding blanks must be trimmed in the export.
        insertPerson(11, 1, QStringLiteral("أحمد"), QStringLiteral("400000001"), true,
                     {{QStringLiteral("birth_date"), QStringLiteral(" 1980-01-01 ")},
                      {QStringLiteral("gender"), QStringLiteral("ذكر")},
                      {QStringLiteral("marital_status"), QStringLiteral("متزوج")},
                      {QStringLiteral("has_chronic_disease"), 1}});
        // Tatweel inside the relation.
        insertPerson(12, 1, QStringLiteral("فاطمة"), QStringLiteral("400000011"), false,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("زوجـة")},
                      {QStringLiteral("birth_date"), QStringLiteral("1985-02-02 ")},
                      {QStringLiteral("gender"), QStringLiteral("أنثى")},
                      {QStringLiteral("is_pregnant"), 1}});
        insertPerson(13, 1, QStringLiteral("ولد"), QStringLiteral("400000012"), false,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("ابن")},
                      {QStringLiteral("has_war_injury"), 1}});
        insertFamily(2, QStringLiteral("400000002"), QStringLiteral("بلا أفراد"));
        // The head's relation says "زوج": never the spouse; of two candidates the lower id.
        insertFamily(3, QStringLiteral("400000003"), QStringLiteral("خالد"));
        insertPerson(31, 3, QStringLiteral("خالد"), QStringLiteral("400000003"), true,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("زوج")}});
        insertPerson(33, 3, QStringLiteral("الثانية"), QStringLiteral("400000033"), false,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("زوج/زوجة")}});
        insertPerson(32, 3, QStringLiteral("الأولى"), QStringLiteral("400000032"), false,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("الزوجة")},
                      {QStringLiteral("has_chronic_disease"), 1}});
        // No head.
        insertFamily(4, QStringLiteral("400000004"), QStringLiteral("بلا رب"),
                     {{QStringLiteral("members_count"), 1}});
        insertPerson(41, 4, QStringLiteral("زوجة فقط"), QStringLiteral("400000041"), false,
                     {{QStringLiteral("relation_to_head"), QStringLiteral("زوج/زوجة")}});
    }

    // An empty ids means every family. selection and matches pass straight through to the service.
    QByteArray families(std::optional<QVector<qint64>> ids,
                        std::optional<QVector<bool>> selection = std::nullopt,
                        std::optional<FilterMatchesByFamily> matches = std::nullopt) {
        return await(service().exportFamiliesToBytes(std::move(ids), std::move(selection),
                                                     std::move(matches)));
    }

    // Two rows: family 1 neither received nor paid, family 2 both. The fee column is then checked
    // on both rows.
    QByteArray aidWithFee(bool hasFee, double amount) {
        AidType aid;
        aid.name = QStringLiteral("نقد");
        aid.hasFee = hasFee;
        aid.feeAmount = amount;
        return await(
            service().exportAidScopeToBytes(QStringLiteral("2026-01-05"), aid, {},
                                            {ScopedFamilyAidStatus{family(1), false, false},
                                             ScopedFamilyAidStatus{family(2), true, true}}));
    }

    // Builds the 31 family-column flags with only the given indices set.
    static QVector<bool> only(std::initializer_list<int> columns) {
        QVector<bool> flags(31, false);
        for (int c : columns) {
            flags[c] = true;
        }
        return flags;
    }
};

struct WorkbookCase {
    const char* name;
    std::function<QByteArray()> build;
    std::function<void(const QJsonObject& workbook)> check;
};

using Grid = QVector<QVector<QVariant>>;

// Besides checking the name, this requires exactly one sheet and no custom widths, heights or
// frozen panes.
QJsonObject onlySheet(const QJsonObject& workbook, const QString& name) {
    const QJsonArray sheets = workbook.value(QStringLiteral("sheets")).toArray();
    EXPECT_EQ(sheets.size(), 1);
    const QJsonObject sheet = sheets.at(0).toObject();
    EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(), name);
    // Nothing the styles table leaves to the writer is set.
    EXPECT_TRUE(sheet.value(QStringLiteral("customWidths")).toArray().isEmpty());
    EXPECT_TRUE(sheet.value(QStringLiteral("customHeights")).toArray().isEmpty());
    EXPECT_TRUE(sheet.value(QStringLiteral("freezePanes")).isNull());
    return sheet;
}

QStringList merges(const QJsonObject& sheet) {
    QStringList out;
    for (const QJsonValue& v : sheet.value(QStringLiteral("merges")).toArray()) {
        out << v.toString();
    }
    return out;
}

// grid.value gives an empty vector for an index past the end, so a missing row reads as an empty
// list.
QStringList row(const Grid& grid, int index) {
    QStringList out;
    for (const QVariant& v : grid.value(index)) {
        out << v.toString();
    }
    return out;
}

// The type is openpyxl's data type: "s" for a string cell, "n" for a number.
QString type(const QJsonObject& sheet, const QString& ref) {
    return ExportTest::cell(sheet, ref).value(QStringLiteral("type")).toString();
}

// The cell's resolved style as the table of styles writes it.
void expectStyle(const QJsonObject& cell, const QString& name) {
    SCOPED_TRACE(name.toStdString() + " at " +
                 cell.value(QStringLiteral("ref")).toString().toStdString());
    const QJsonObject font = cell.value(QStringLiteral("font")).toObject();
    const QJsonObject fill = cell.value(QStringLiteral("fill")).toObject();
    const QJsonObject border = cell.value(QStringLiteral("border")).toObject();
    const QJsonObject align = cell.value(QStringLiteral("align")).toObject();
    EXPECT_EQ(align.value(QStringLiteral("horizontal")).toString(), QStringLiteral("right"));
    EXPECT_EQ(align.value(QStringLiteral("vertical")).toString(), QStringLiteral("center"));
    EXPECT_EQ(cell.value(QStringLiteral("numberFormat")).toString(), QStringLiteral("General"));
    const auto sides = [&](const QString& style, const QString& colour) {
        for (const char* side : {"left", "right", "top", "bottom"}) {
            const QJsonObject s = border.value(QLatin1String(side)).toObject();
            EXPECT_EQ(s.value(QStringLiteral("style")).toString(), style) << side;
            EXPECT_EQ(s.value(QStringLiteral("color")).toString(), colour) << side;
        }
    };
    const auto fontIs = [&](bool bold, bool italic, double size, const QString& colour) {
        EXPECT_EQ(font.value(QStringLiteral("bold")).toBool(), bold);
        EXPECT_EQ(font.value(QStringLiteral("italic")).toBool(), italic);
        EXPECT_EQ(font.value(QStringLiteral("size")).toDouble(), size);
        EXPECT_EQ(font.value(QStringLiteral("color")).toString(), colour);
    };
    if (name == QLatin1String("title")) {
        fontIs(true, false, 13, QStringLiteral("FFFFFFFF"));
        EXPECT_EQ(fill.value(QStringLiteral("color")).toString(), QStringLiteral("FF1976D2"));
        sides(QStringLiteral("thin"), QStringLiteral("FF0D47A1"));
        EXPECT_FALSE(align.value(QStringLiteral("wrap")).toBool());
    } else if (name == QLatin1String("header")) {
        fontIs(true, false, 12, QStringLiteral("FF0D47A1"));
        EXPECT_EQ(fill.value(QStringLiteral("color")).toString(), QStringLiteral("FFB3E5FC"));
        sides(QStringLiteral("medium"), QStringLiteral("FF1976D2"));
        EXPECT_FALSE(align.value(QStringLiteral("wrap")).toBool());
    } else if (name == QLatin1String("hint")) {
        fontIs(false, true, 11, QStringLiteral("FF616161"));
        EXPECT_EQ(fill.value(QStringLiteral("color")).toString(), QStringLiteral("FFF5F5F5"));
        for (const char* side : {"left", "right", "top", "bottom"}) {
            EXPECT_TRUE(border.value(QLatin1String(side)).isNull()) << side;
        }
        EXPECT_TRUE(align.value(QStringLiteral("wrap")).toBool());
    } else {
        // Data cells have the default font colour, no fill pattern and thin light borders on all
        // four sides.
        fontIs(false, false, 11, QString());
        EXPECT_TRUE(fill.value(QStringLiteral("pattern")).isNull());
        sides(QStringLiteral("thin"), QStringLiteral("FFD6D6D6"));
        EXPECT_FALSE(align.value(QStringLiteral("wrap")).toBool());
    }
}

// Every cell of a merged row carries the style of its first cell.
void expectMergedRowStyled(const QJsonObject& sheet, int row, int columns) {
    const QJsonObject raw = sheet.value(QStringLiteral("rawStyles")).toObject();
    // A missing cell reads as -1. The first cell must carry a style id above 0, not the default
    // one.
    const int first = raw.value(QStringLiteral("A%1").arg(row)).toInt(-1);
    EXPECT_GT(first, 0);
    for (int c = 0; c < columns; ++c) {
        QString letters;
        // Converts column number c + 1 to letters in base 26 with no zero digit. For c = 30, n =
        // 31 gives 'E', then n = 1 gives 'A', making "AE".
        for (int n = c + 1; n > 0; n = (n - 1) / 26) {
            letters.prepend(QChar(u'A' + (n - 1) % 26));
        }
        EXPECT_EQ(raw.value(letters + QString::number(row)).toInt(-1), first) << c;
    }
}

// The fee column holds the same text in every row, as a text cell.
void expectFee(const QJsonObject& wb, const QString& fee) {
    // Four rows: title, header and the two families. The fee sits at column index 14, which is
    // column O.
    const QJsonObject sheet = wb.value(QStringLiteral("sheets")).toArray().at(0).toObject();
    const Grid g = ExportTest::grid(sheet);
    ASSERT_EQ(g.size(), 4);
    EXPECT_EQ(row(g, 1).at(14), QStringLiteral("قيمة الرسوم"));
    EXPECT_EQ(row(g, 2).at(14), fee);
    EXPECT_EQ(row(g, 3).at(14), fee);
    // A blank fee has no cell type, so the type is checked only when a fee is expected.
    if (!fee.isEmpty()) {
        EXPECT_EQ(type(sheet, QStringLiteral("O3")), QStringLiteral("s"));
    }
}

// Title of the family export with the fixed clock's minute.
const QString kFamiliesTitle = QStringLiteral("تصدير بيانات العائلات — 2026/01/05 09:07");

// All 31 expected cells of family 1, read as text. The birth date is trimmed. The profile values
// fill columns 2 to 4. The spouse is found although her relation contains a tatweel, and that
// relation is written as stored. The last four, blank here, are the single set of match columns.
QStringList familyRow1() {
    return {QStringLiteral("أحمد"),
            QStringLiteral("400000001"),
            QStringLiteral("مندوب أول"),
            QStringLiteral("مخيم الأمل"),
            QStringLiteral("جوال المندوب"),
            QStringLiteral("مخيم 1"),
            QStringLiteral("0599000001"),
            QStringLiteral("0599000002"),
            QStringLiteral("1980-01-01"),
            QStringLiteral("ذكر"),
            QStringLiteral("متزوج"),
            QStringLiteral("4"),
            kYes,
            QString(),
            kYes,
            kYes,
            QStringLiteral("خيمة"),
            QStringLiteral("2"),
            QStringLiteral("غذائي"),
            QStringLiteral("رب الأسرة"),
            kYes,
            QStringLiteral("فاطمة"),
            QStringLiteral("400000011"),
            QStringLiteral("1985-02-02"),
            QStringLiteral("أنثى"),
            QStringLiteral("زوجـة"),
            kNo,
            QString(),
            QString(),
            QString(),
            QString()};
}

}  // namespace

TEST_F(ExportWorkbookTest, WorkbooksReadAsWritten) {
    const QVector<WorkbookCase> cases = {
        {"all columns of every family, newest first",
         [this] { return this->families(std::nullopt); },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("تصدير العائلات"));
             EXPECT_TRUE(sheet.value(QStringLiteral("rightToLeft")).toBool());
             // The title merge runs from A to AE, across all 31 columns.
             EXPECT_EQ(merges(sheet), QStringList{QStringLiteral("A1:AE1")});
             const Grid g = grid(sheet);
             // Six rows: title, header and the four families, newest id first.
             ASSERT_EQ(g.size(), 6);
             EXPECT_EQ(g.at(0).at(0).toString(), kFamiliesTitle);
             EXPECT_EQ(row(g, 1), ExcelExportService::familyColumnHeaders());
             EXPECT_EQ(row(g, 2).mid(0, 2),
                       (QStringList{QStringLiteral("بلا رب"), QStringLiteral("400000004")}));
             EXPECT_EQ(g.at(3).at(1).toString(), QStringLiteral("400000003"));
             EXPECT_EQ(g.at(4).at(1).toString(), QStringLiteral("400000002"));
             EXPECT_EQ(row(g, 5), familyRow1());
             // Integers are numbers, everything else text, a formula-like note included.
             EXPECT_EQ(type(sheet, QStringLiteral("L6")), QStringLiteral("n"));
             EXPECT_EQ(type(sheet, QStringLiteral("R6")), QStringLiteral("n"));
             EXPECT_EQ(type(sheet, QStringLiteral("B6")), QStringLiteral("s"));
             // No head: head columns empty, relation defaults, the spouse still found.
             const QStringList noHead = row(g, 2);
             EXPECT_EQ(noHead.mid(8, 3), QStringList(3, QString()));
             EXPECT_EQ(noHead.at(19), QStringLiteral("رب الأسرة"));
             EXPECT_EQ(noHead.at(20), kNo);
             EXPECT_EQ(noHead.at(21), QStringLiteral("زوجة فقط"));
             // The head saying "زوج" is not the spouse; the lower id of two candidates is.
             const QStringList twoCandidates = row(g, 3);
             EXPECT_EQ(twoCandidates.at(19), QStringLiteral("زوج"));
             EXPECT_EQ(twoCandidates.at(21), QStringLiteral("الأولى"));
             EXPECT_EQ(twoCandidates.at(25), QStringLiteral("الزوجة"));
             EXPECT_EQ(twoCandidates.at(26), kYes);
             EXPECT_EQ(twoCandidates.at(15), kYes);
             // No persons at all.
             const QStringList none = row(g, 4);
             // With no persons, the head and spouse cells stay blank. The relation still defaults,
             // and the flag columns read as no.
             for (int c : {8, 9, 10, 21, 22, 23, 24, 25, 26}) {
                 EXPECT_EQ(none.at(c), QString()) << c;
             }
             EXPECT_EQ(none.at(19), QStringLiteral("رب الأسرة"));
             for (int c : {12, 14, 15, 20}) {
                 EXPECT_EQ(none.at(c), kNo) << c;
             }
             expectStyle(cell(sheet, QStringLiteral("A1")), QStringLiteral("title"));
             expectMergedRowStyled(sheet, 1, 31);
             expectStyle(cell(sheet, QStringLiteral("AE2")), QStringLiteral("header"));
             expectStyle(cell(sheet, QStringLiteral("A6")), QStringLiteral("data"));
             // An empty value is a blank cell in the row's style.
             expectStyle(cell(sheet, QStringLiteral("N6")), QStringLiteral("data"));
             expectStyle(cell(sheet, QStringLiteral("L6")), QStringLiteral("data"));
             // One format per style: the default, title, header and data.
             EXPECT_EQ(wb.value(QStringLiteral("cellStyleCount")).toInt(), 4);
         }},
        {"a selection given in ascending order comes out newest first",
         [this] {
             // The ids are given ascending, but the rows still come out by descending id.
             return this->families(QVector<qint64>{1, 3});
         },
         [](const QJsonObject& wb) {
             const Grid g = grid(onlySheet(wb, QStringLiteral("تصدير العائلات")));
             ASSERT_EQ(g.size(), 4);
             EXPECT_EQ(g.at(2).at(1).toString(), QStringLiteral("400000003"));
             EXPECT_EQ(g.at(3).at(1).toString(), QStringLiteral("400000001"));
         }},
        {"matches of 0, 3 and 1 members give 39 columns",
         [this] {
             const auto m = [](const QString& n, std::optional<qint64> age) {
                 return FilterMatchPerson{n, QStringLiteral("id-") + n, QStringLiteral("ابن"), age};
             };
             // The largest match list has three entries, so three sets of four match columns
             // replace the single set: 27 + 3 × 4 = 39 columns. Families with fewer matches are
             // padded with blanks, and a missing age is a blank cell.
             FilterMatchesByFamily matches;
             matches[1] = {};
             matches[3] = {m(QStringLiteral("a"), 5), m(QStringLiteral("b"), std::nullopt),
                           m(QStringLiteral("c"), 7)};
             matches[4] = {m(QStringLiteral("d"), 30)};
             return this->families(QVector<qint64>{1, 3, 4}, std::nullopt, matches);
         },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("تصدير العائلات"));
             EXPECT_EQ(merges(sheet), QStringList{QStringLiteral("A1:AM1")});
             const Grid g = grid(sheet);
             const QStringList headers = row(g, 1);
             ASSERT_EQ(headers.size(), 39);
             EXPECT_EQ(headers.at(27), QStringLiteral("اسم الفرد المطابق للفلترة"));
             EXPECT_EQ(headers.at(31), QStringLiteral("اسم الفرد المطابق للفلترة 2"));
             EXPECT_EQ(headers.at(38), QStringLiteral("صلة قرابة الفرد المطابق 3"));
             EXPECT_EQ(row(g, 2).mid(27),
                       (QStringList{QStringLiteral("d"), QStringLiteral("id-d"),
                                    QStringLiteral("30"), QStringLiteral("ابن")} +
                        QStringList(8, QString())));
             EXPECT_EQ(
                 row(g, 3).mid(27),
                 (QStringList{QStringLiteral("a"), QStringLiteral("id-a"), QStringLiteral("5"),
                              QStringLiteral("ابن"), QStringLiteral("b"), QStringLiteral("id-b"),
                              QString(), QStringLiteral("ابن"), QStringLiteral("c"),
                              QStringLiteral("id-c"), QStringLiteral("7"), QStringLiteral("ابن")}));
             EXPECT_EQ(row(g, 4).mid(27), QStringList(12, QString()));
         }},
        {"a selection with matches writes only the first match",
         [this] {
             FilterMatchesByFamily matches;
             matches[3] = {FilterMatchPerson{QStringLiteral("a"), QStringLiteral("1"), {}, 5},
                           FilterMatchPerson{QStringLiteral("b"), QStringLiteral("2"), {}, 6}};
             // With an explicit 31-column selection the match columns stay one set, so only the
             // first match is written. Its empty relation is a blank cell.
             return this->families(QVector<qint64>{3}, QVector<bool>(31, true), matches);
         },
         [](const QJsonObject& wb) {
             const Grid g = grid(onlySheet(wb, QStringLiteral("تصدير العائلات")));
             ASSERT_EQ(g.at(1).size(), 31);
             EXPECT_EQ(row(g, 2).mid(27), (QStringList{QStringLiteral("a"), QStringLiteral("1"),
                                                       QStringLiteral("5"), QString()}));
         }},
        {"only column 0: a title without a merge, one cell a row",
         [this] { return this->families(std::nullopt, only({0})); },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("تصدير العائلات"));
             EXPECT_TRUE(merges(sheet).isEmpty());
             // A single selected column leaves the title in one cell, so there is nothing to
             // merge.
             EXPECT_EQ(sheet.value(QStringLiteral("maxColumn")).toInt(), 1);
             const Grid g = grid(sheet);
             EXPECT_EQ(row(g, 0), QStringList{kFamiliesTitle});
             EXPECT_EQ(row(g, 5), QStringList{QStringLiteral("أحمد")});
             expectStyle(cell(sheet, QStringLiteral("A1")), QStringLiteral("title"));
         }},
        {"family columns and one spouse column",
         [this] {
             // Columns 0 to 18 plus 21 make 20 columns, the last of them the spouse's name.
             QVector<bool> flags(31, false);
             for (int c = 0; c <= 18; ++c) {
                 flags[c] = true;
             }
             flags[21] = true;
             return this->families(std::nullopt, flags);
         },
         [](const QJsonObject& wb) {
             const Grid g = grid(onlySheet(wb, QStringLiteral("تصدير العائلات")));
             EXPECT_EQ(g.at(1).size(), 20);
             EXPECT_EQ(g.at(5).last().toString(), QStringLiteral("فاطمة"));
         }},
        {"aid export: fee 10.0, rows in the order given, a date with a time",
         [this] {
             AidType aid;
             aid.name = QStringLiteral("سلال");
             aid.hasFee = true;
             aid.feeAmount = 10.0;
             const auto status = [this](qint64 id, bool received, bool paid) {
                 return ScopedFamilyAidStatus{this->family(id), received, paid};
             };
             // The date has a leading blank and a time. Both the title and the date column show
             // the date alone.
             return this->await(this->service().exportAidScopeToBytes(
                 QStringLiteral(" 2026-01-05 10:30:00"), aid, {},
                 {status(2, true, false), status(4, false, true), status(1, true, true)}));
         },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("بيانات المساعدة"));
             EXPECT_TRUE(sheet.value(QStringLiteral("rightToLeft")).toBool());
             EXPECT_EQ(merges(sheet), QStringList{QStringLiteral("A1:Q1")});
             const Grid g = grid(sheet);
             // Five rows: title, header and the three families in the order given (2, 4, 1), not
             // sorted.
             ASSERT_EQ(g.size(), 5);
             EXPECT_EQ(row(g, 0).at(0),
                       QStringLiteral("تصدير المساعدات — سلال — تاريخ 2026-01-05"));
             EXPECT_EQ(row(g, 1), ExcelExportService::aidColumnHeaders());
             // Only a head: no spouse; no head: no marital status.
             EXPECT_EQ(row(g, 2),
                       (QStringList{QStringLiteral("سلال"), QStringLiteral("2026-01-05"),
                                    QStringLiteral("بلا أفراد"), QStringLiteral("400000002"),
                                    QString(), QString(), QString(), QString(), QString(),
                                    QString(), QString(), QString(), kYes, kNo,
                                    QStringLiteral("10"), QStringLiteral("0"), QString()}));
             EXPECT_EQ(row(g, 3).mid(4, 2),
                       (QStringList{QStringLiteral("زوجة فقط"), QStringLiteral("400000041")}));
             EXPECT_EQ(row(g, 3).at(8), QString());
             EXPECT_EQ(row(g, 3).mid(12, 2), (QStringList{kNo, kYes}));
             EXPECT_EQ(
                 row(g, 4),
                 (QStringList{QStringLiteral("سلال"), QStringLiteral("2026-01-05"),
                              QStringLiteral("أحمد"), QStringLiteral("400000001"),
                              QStringLiteral("فاطمة"), QStringLiteral("400000011"),
                              QStringLiteral("0599000001"), QStringLiteral("0599000002"),
                              QStringLiteral("متزوج"), QStringLiteral("خيمة"),
                              QStringLiteral("مخيم 1"), QStringLiteral("ممثل"), kYes, kYes,
                              QStringLiteral("10"), QStringLiteral("4"), QStringLiteral("=1+1")}));
             // The members count in P is a number cell. The fee in O and the note in Q are text,
             // "=1+1" included.
             EXPECT_EQ(type(sheet, QStringLiteral("P5")), QStringLiteral("n"));
             EXPECT_EQ(type(sheet, QStringLiteral("O5")), QStringLiteral("s"));
             EXPECT_EQ(type(sheet, QStringLiteral("Q5")), QStringLiteral("s"));
             expectMergedRowStyled(sheet, 1, 17);
             expectStyle(cell(sheet, QStringLiteral("A2")), QStringLiteral("header"));
             expectStyle(cell(sheet, QStringLiteral("E3")), QStringLiteral("data"));
         }},
        {"aid export: fee 7.25", [this] { return aidWithFee(true, 7.25); },
         [](const QJsonObject& wb) {
             // A fee with a fraction keeps two decimals, 7.25 stays 7.25 and 2.5 becomes 2.50,
             // while 10.0 is written as 10.
             expectFee(wb, QStringLiteral("7.25"));
         }},
        {"aid export: fee 2.5", [this] { return aidWithFee(true, 2.5); },
         [](const QJsonObject& wb) {
             expectFee(wb, QStringLiteral("2.50"));
         }},
        {"aid export: no fee although an amount is stored",
         [this] { return aidWithFee(false, 5.0); },
         [](const QJsonObject& wb) {
             // With no fee set, the column stays blank even though an amount is stored.
             expectFee(wb, QString());
         }},
        {"the template",
         [this] {
             ExcelImportService import(
                 nullptr, std::make_shared<testsupport::ScriptedFileDialogs>(), this->clock());
             return import.buildImportTemplateFileBytes();
         },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("قالب الاستيراد"));
             EXPECT_TRUE(sheet.value(QStringLiteral("rightToLeft")).toBool());
             // The title and the hint rows are each merged across the template's 20 columns, A to
             // T.
             EXPECT_EQ(merges(sheet),
                       (QStringList{QStringLiteral("A1:T1"), QStringLiteral("A2:T2")}));
             const Grid g = grid(sheet);
             ASSERT_EQ(g.size(), 3);
             EXPECT_TRUE(row(g, 0).at(0).startsWith(QStringLiteral("قالب استيراد العائلات")));
             EXPECT_TRUE(row(g, 1).at(0).startsWith(QStringLiteral("أمثلة للتعبئة")));
             EXPECT_EQ(row(g, 2).size(), 20);
             EXPECT_EQ(row(g, 2).first(), QStringLiteral("اسم رب الأسرة"));
             EXPECT_EQ(row(g, 2).last(), QStringLiteral("ملاحظات العائلة"));
             expectStyle(cell(sheet, QStringLiteral("A1")), QStringLiteral("title"));
             expectMergedRowStyled(sheet, 1, 20);
             expectStyle(cell(sheet, QStringLiteral("A2")), QStringLiteral("hint"));
             expectMergedRowStyled(sheet, 2, 20);
             expectStyle(cell(sheet, QStringLiteral("T3")), QStringLiteral("header"));
         }},
        {"the error rows",
         [this] {
             ExcelImportReport report;
             for (int i = 0; i < 18; ++i) {
                 report.headerLabels << QStringLiteral("عمود %1").arg(i + 1);
             }
             // The rows hold 18 blanks, then 20 values (more than there are labels), then just two
             // values.
             report.errorRows = {
                 {5, QStringLiteral("هوية رب الأسرة فارغة."), QStringList(18, QString())},
                 {9, QStringLiteral("تكرار نفس الهوية داخل الملف."),
                  QStringList{QStringLiteral("=SUM(A1)"), QStringLiteral("x")} +
                      QStringList(18, QStringLiteral("y"))},
                 {12, QStringLiteral("اسم رب الأسرة فارغ."),
                  QStringList{QString(), QStringLiteral("400000001")}},
             };
             ExcelImportService import(
                 nullptr, std::make_shared<testsupport::ScriptedFileDialogs>(), this->clock());
             return import.exportImportErrorsToBytes(report);
         },
         [](const QJsonObject& wb) {
             const QJsonArray sheets = wb.value(QStringLiteral("sheets")).toArray();
             // No default sheet stands before the rows.
             ASSERT_EQ(sheets.size(), 1);
             const QJsonObject sheet = sheets.at(0).toObject();
             EXPECT_EQ(sheet.value(QStringLiteral("name")).toString(),
                       QStringLiteral("ImportErrors"));
             EXPECT_FALSE(sheet.value(QStringLiteral("rightToLeft")).toBool());
             EXPECT_TRUE(merges(sheet).isEmpty());
             const Grid g = grid(sheet);
             ASSERT_EQ(g.size(), 4);
             EXPECT_EQ(row(g, 0).mid(0, 3),
                       (QStringList{QStringLiteral("رقم السطر"), QStringLiteral("سبب الخطأ"),
                                    QStringLiteral("عمود 1")}));
             EXPECT_EQ(sheet.value(QStringLiteral("maxColumn")).toInt(), 22);
             EXPECT_EQ(g.at(1).at(0).toInt(), 5);
             // The line number is a number cell. The formula-like value in C3 stays a string.
             EXPECT_EQ(type(sheet, QStringLiteral("A2")), QStringLiteral("n"));
             EXPECT_EQ(
                 row(g, 2).mid(0, 4),
                 (QStringList{QStringLiteral("9"), QStringLiteral("تكرار نفس الهوية داخل الملف."),
                              QStringLiteral("=SUM(A1)"), QStringLiteral("x")}));
             EXPECT_EQ(type(sheet, QStringLiteral("C3")), QStringLiteral("s"));
             EXPECT_EQ(row(g, 3).mid(2, 2), (QStringList{QString(), QStringLiteral("400000001")}));
             // No styles at all.
             for (const QJsonValue& v : sheet.value(QStringLiteral("rawStyles")).toObject()) {
                 EXPECT_EQ(v.toInt(), 0);
             }
         }},
        {"an empty register: the title and the header only",
         [this] {
             // With the Family table emptied, only the title and the full 31-column header remain.
             this->exec(QStringLiteral("DELETE FROM Family"));
             return this->families(std::nullopt);
         },
         [](const QJsonObject& wb) {
             const QJsonObject sheet = onlySheet(wb, QStringLiteral("تصدير العائلات"));
             const Grid g = grid(sheet);
             ASSERT_EQ(g.size(), 2);
             EXPECT_EQ(row(g, 1).size(), 31);
         }},
    };
    // Matches SQL whose first word is a write keyword, ignoring case and leading blanks.
    const QRegularExpression writeStatement(
        QStringLiteral("\\A\\s*(INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    // Drop the statements run by SetUp's inserts, so each case sees only its own.
    takeStatements();
    for (const WorkbookCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes = c.build();
        // No export writes to the database (the empty-register case empties it first).
        for (const QString& sql : takeStatements()) {
            // The empty-register case's own DELETE is the only write allowed through.
            if (sql != QLatin1String("DELETE FROM Family")) {
                EXPECT_FALSE(writeStatement.match(sql).hasMatch()) << sql.toStdString();
            }
        }
        ASSERT_FALSE(bytes.isEmpty());
        c.check(dump(bytes));
    }
}

namespace {

// RFC 4180 rows, as LibreOffice writes them with the filter options below.
QVector<QStringList> parseCsv(const QString& text) {
    // Inside quotes, a doubled quote adds one quote and a single quote ends the quoting. Outside
    // quotes, a comma ends the field, a newline ends the row, and a CR is dropped. For example,
    // "a""b",c followed by a newline gives the fields a"b and c.
    QVector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (quoted) {
            if (c == QLatin1Char('"') && i + 1 < text.size() &&
                text.at(i + 1) == QLatin1Char('"')) {
                field += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == QLatin1Char('"')) {
            quoted = true;
        } else if (c == QLatin1Char(',')) {
            row << std::exchange(field, {});
        } else if (c == QLatin1Char('\n')) {
            row << std::exchange(field, {});
            rows << std::exchange(row, {});
        } else if (c != QLatin1Char('\r')) {
            field += c;
        }
    }
    // A last row without a closing newline is kept.
    if (!field.isEmpty() || !row.isEmpty()) {
        rows << (row << field);
    }
    return rows;
}

}  // namespace

// A second reader: LibreOffice, where it is installed, reads the same cells as openpyxl.
TEST_F(ExportWorkbookTest, LibreOfficeReadsTheSameCells) {
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    // Without LibreOffice the comparison cannot run, so the test is skipped rather than failed.
    if (soffice.isEmpty()) {
        GTEST_SKIP() << "soffice is not installed: the LibreOffice comparison is skipped";
    }
    QTemporaryDir dir;
    const QByteArray bytes = families(std::nullopt);
    const QString path = dir.filePath(QStringLiteral("families.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    QProcess convert;
    convert.setWorkingDirectory(dir.path());
    // A fresh user profile inside the temporary directory keeps the conversion away from any
    // installed profile.
    convert.start(
        soffice,
        {QStringLiteral("--headless"),
         QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile")),
         QStringLiteral("--convert-to"), QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76"),
         QStringLiteral("--outdir"), dir.path(), path});
    ASSERT_TRUE(convert.waitForFinished(120000));
    QFile csv(dir.filePath(QStringLiteral("families.csv")));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly)) << convert.readAllStandardError().toStdString();
    const QVector<QStringList> office = parseCsv(QString::fromUtf8(csv.readAll()));
    const Grid python =
        grid(dump(bytes).value(QStringLiteral("sheets")).toArray().at(0).toObject());
    // Both readers must see the same number of rows.
    ASSERT_EQ(office.size(), python.size());
    for (int r = 0; r < python.size(); ++r) {
        QStringList expected = row(python, r);
        QStringList got = office.at(r);
        // A CSV row may stop early. It is padded with blanks and cut to the dump's width, so
        // trailing empty cells compare equal.
        while (got.size() < expected.size()) {
            got << QString();
        }
        EXPECT_EQ(got.mid(0, expected.size()), expected) << "row " << r;
    }
}
