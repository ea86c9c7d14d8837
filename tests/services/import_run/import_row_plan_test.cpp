/*
 * Checks planRow, which turns one sheet row into a RowPlan: create, update with the existing
 * family's id, or one of the skips with a message. Each entry of kCases gives a row, labels,
 * mapping, mode and the head ids already seen, along with the plan and the seen set it expects.
 * The register's head ids and their family map are shared by every case. Small helpers build the
 * expected family bundles and plans. The last test pins the headers searched for the head id when
 * its mapped column gives none.
 */
#include <gtest/gtest.h>

#include "src/services/import_row_plan.h"
#include "tests/services/import_run/import_row_reasons.h"

using namespace importreasons;

namespace {

// Any row index will do; the test only checks that the plan carries it back.
constexpr int kRowIndex = 6;

// The register before the sheet: 300000001 is family 11; 300000002 is a head id the register
// holds but its map no longer has.
const QSet<QString> kExistingHeadIds{QStringLiteral("300000001"), QStringLiteral("300000002")};
// Only 300000001 has a family id, so the update cases expect family 11.
const QHash<QString, qint64> kHeadIdToFamilyId{{QStringLiteral("300000001"), 11}};

const QStringList kLabels{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                          QStringLiteral("رقم الجوال"),    QStringLiteral("اسم الزوجة"),
                          QStringLiteral("هوية الزوجة"),   QStringLiteral("عدد الأفراد"),
                          QStringLiteral("ملاحظات")};
// Each field is mapped to the column of its label in kLabels, with headName first.
const ExcelColumnMapping kMapping{{ImportField::headName, 0},   {ImportField::headId, 1},
                                  {ImportField::phone, 2},      {ImportField::spouseName, 3},
                                  {ImportField::spouseId, 4},   {ImportField::membersCount, 5},
                                  {ImportField::familyNotes, 6}};

using Cell = std::optional<vxlsx::XlsxCell>;

Cell text(const QString& value) {
    vxlsx::XlsxCell cell;
    cell.text = value;
    return cell;
}

// A number cell sets only its kind and value; its text keeps its default.
Cell number(double value) {
    vxlsx::XlsxCell cell;
    cell.kind = vxlsx::XlsxCell::Kind::Number;
    cell.number = value;
    return cell;
}

// Text cells; an empty text is an absent cell.
ExcelRow texts(const QStringList& values) {
    ExcelRow row;
    for (const QString& value : values) {
        row << (value.isEmpty() ? Cell() : text(value));
    }
    return row;
}

// A family as a row with only these cells gives it: every text the row leaves blank is empty,
// every value that may be absent is.
ImportFamilyBundle family(const QString& headName, const QString& headId) {
    ImportFamilyBundle bundle;
    FamilyDraft& f = bundle.family;
    f.headName = headName;
    f.headId = headId;
    // Member pointers let one loop blank each optional text; fields not in the list keep their
    // default.
    for (std::optional<QString> FamilyDraft::*blank :
         {&FamilyDraft::housingStatus, &FamilyDraft::accommodationStatus, &FamilyDraft::workStatus,
          &FamilyDraft::typeWork, &FamilyDraft::preDisplacementAddress,
          &FamilyDraft::postDisplacementAddress, &FamilyDraft::notes}) {
        f.*blank = QString();
    }
    return bundle;
}

ImportFamilyBundle withSpouse(ImportFamilyBundle bundle, const QString& name, const QString& id) {
    PersonDraft spouse;
    spouse.name = name;
    spouse.nationalId = id;
    // withSpouse sets the spouse's relation to this one fixed text, so the plan is expected to set
    // the same text.
    spouse.relationToHead = QStringLiteral("زوج/زوجة");
    bundle.spouse = spouse;
    return bundle;
}

template <class F>
ImportFamilyBundle with(ImportFamilyBundle bundle, F&& change) {
    change(bundle.family);
    return bundle;
}

RowPlan skip(ImportRowAction action, const QString& message) {
    RowPlan plan;
    plan.action = action;
    plan.message = message;
    return plan;
}

RowPlan create(ImportFamilyBundle bundle) {
    RowPlan plan;
    plan.action = ImportRowAction::create;
    plan.bundle = std::move(bundle);
    return plan;
}

RowPlan update(ImportFamilyBundle bundle, qint64 familyId) {
    // An update is a create plan with its action changed and the existing family's id added.
    RowPlan plan = create(std::move(bundle));
    plan.action = ImportRowAction::update;
    plan.existingFamilyId = familyId;
    return plan;
}

struct PlanCase {
    const char* name;
    ExcelRow row;
    // Without rowIndex and cells, which every case expects as the row gives them.
    RowPlan plan;
    // Cases run in upsert mode unless they set another mode.
    ExcelImportMode mode = ExcelImportMode::upsert;
    // planRow adds to a copy of this set; the case lists what the set held before the call.
    QSet<QString> seenBefore = {};
    // The head id the plan adds to those seen in the file, when it gets that far.
    std::optional<QString> seen = std::nullopt;
    QStringList labels = kLabels;
    ExcelColumnMapping mapping = kMapping;
    // The row's texts as the plan keeps them, when they are not the row's own texts, trimmed,
    // padded to the labels.
    std::optional<QStringList> cells = std::nullopt;
};

const QStringList kWideLabels{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                              QStringLiteral("جوال 1"),        QStringLiteral("جوال 2"),
                              QStringLiteral("حالة السكن"),    QStringLiteral("حالة الإقامة"),
                              QStringLiteral("حالة العمل"),    QStringLiteral("نوع العمل"),
                              QStringLiteral("اسم المخيم"),    QStringLiteral("الموقع الأصلي"),
                              QStringLiteral("الموقع الحالي"), QStringLiteral("ملاحظات"),
                              QStringLiteral("اسم الزوجة"),    QStringLiteral("هوية الزوجة"),
                              QStringLiteral("الجنس"),         QStringLiteral("الحالة الاجتماعية"),
                              QStringLiteral("عدد الأفراد"),   QStringLiteral("اسم المندوب")};

// A cell for every field, in the table's order, and the value each gives.
const QStringList kWideCells{" أمين ",  "400000008", "599000008", " ٠٥٩٨٠٠٠٠٠٨ ", " خيمة ",
                             " نازح ",  " يعمل ",    " بناء ",    " مخيم الأمل ", " غزة ",
                             " رفح ",   " ملاحظة ",  " هدى ",     "٤٠٠٠٠٠٠١٨",    " ذكر ",
                             " متزوج ", " 6 ",       " المندوب "};
// These are the cells trimmed and folded. Arabic-Indic digits become ASCII, and a nine-digit phone
// gains a leading zero, so 599000008 becomes 0599000008. The count stays as the text 6, which
// landed parses.
const QStringList kWideValues{"أمين", "400000008", "0599000008", "0598000008", "خيمة", "نازح",
                              "يعمل", "بناء",      "مخيم الأمل", "غزة",        "رفح",  "ملاحظة",
                              "هدى",  "400000018", "ذكر",        "متزوج",      "6",    "المندوب"};

// Lets std::visit pick the lambda that matches the type of the field's target.
template <class... F>
struct Overloaded : F... {
    using F::operator()...;
};
template <class... F>
Overloaded(F...) -> Overloaded<F...>;

// A family with a spouse whose every value is the one given for its field (in the table's
// order), put where the table says the field lands.
ImportFamilyBundle landed(const QStringList& values) {
    ImportFamilyBundle bundle = withSpouse(ImportFamilyBundle(), QString(), QString());
    for (const ImportFieldInfo& info : importFields()) {
        // values is indexed by the field's enum value, which the field table test ties to the
        // field's position in the table.
        const QString& value = values.at(static_cast<int>(info.field));
        std::visit(Overloaded{
                       [&](QString FamilyDraft::*m) { bundle.family.*m = value; },
                       [&](std::optional<QString> FamilyDraft::*m) { bundle.family.*m = value; },
                       [&](std::optional<qint64> FamilyDraft::*m) {
                           // An integer target takes the text parsed as a number, so "6" gives 6.
                           bundle.family.*m = value.toLongLong();
                       },
                       [&](QString PersonDraft::*m) { (*bundle.spouse).*m = value; },
                   },
                   info.target);
    }
    return bundle;
}

// Every field in the column of its place in the table.
ExcelColumnMapping wideMapping() {
    ExcelColumnMapping mapping;
    for (const ImportFieldInfo& info : importFields()) {
        // Field i goes to column i, which is the order of kWideLabels and kWideCells.
        mapping.insert(info.field, static_cast<int>(info.field));
    }
    return mapping;
}

// The count keeps only the digits of its cell, and a cell with none leaves the count unset. Rows
// refused for what their name column holds add nothing to seen, while an id without a name, or one
// missing from the family map, still does. A spouse with the head's id, an eight-digit id or no
// name is dropped. Number cells need their kept texts spelled out. A column mapped to spouseId is
// never searched for the head id.
const PlanCase kCases[] = {
    {.name = "a new family with a spouse and a count",
     .row = texts({"أحمد", "400000001", "0599000001", "فاطمة", "400000011", "٧ أفراد", "ملاحظة"}),
     .plan = create(with(withSpouse(family("أحمد", "400000001"), "فاطمة", "400000011"),
                         [](FamilyDraft& f) {
                             // The phone, count and notes come from columns 2, 5 and 6, and the
                             // spouse from columns 3 and 4.
                             f.phone = QStringLiteral("0599000001");
                             // Only the digit in the count cell is kept, giving 7.
                             f.membersCount = 7;
                             f.notes = QStringLiteral("ملاحظة");
                         })),
     .seen = QStringLiteral("400000001")},
    {.name = "an existing family is updated with its family id",
     .row = texts({"محمد", "300000001"}),
     .plan = update(family("محمد", "300000001"), 11),
     .seen = QStringLiteral("300000001")},
    {.name = "an existing family, update only",
     .row = texts({"محمد", "300000001"}),
     .plan = update(family("محمد", "300000001"), 11),
     .mode = ExcelImportMode::updateOnly,
     .seen = QStringLiteral("300000001")},
    {.name = "an existing family, insert only",
     .row = texts({"محمد", "300000001"}),
     .plan = skip(ImportRowAction::skipByMode, kExistsInInsertOnly),
     .mode = ExcelImportMode::insertOnly,
     .seen = QStringLiteral("300000001")},
    {.name = "a new family, update only",
     .row = texts({"سالم", "400000002"}),
     .plan = skip(ImportRowAction::skipByMode, kMissingInUpdateOnly),
     .mode = ExcelImportMode::updateOnly,
     .seen = QStringLiteral("400000002")},
    {.name = "a new family, insert only",
     .row = texts({"سالم", "400000002"}),
     .plan = create(family("سالم", "400000002")),
     .mode = ExcelImportMode::insertOnly,
     .seen = QStringLiteral("400000002")},
    {.name = "an existing head id missing from the map",
     .row = texts({"نادر", "300000002"}),
     .plan = skip(ImportRowAction::skipError, kNotFound),
     .seen = QStringLiteral("300000002")},
    {.name = "a phone number in the name column and no id is corrupt",
     .row = texts({"0599123456"}),
     .plan = skip(ImportRowAction::skipCorrupt, kCorrupt)},
    {.name = "a phone mark in the name column",
     .row = texts({"📞 للتواصل"}),
     .plan = skip(ImportRowAction::skipCorrupt, kCorrupt)},
    {.name = "an id in the name column",
     .row = texts({"400000002"}),
     .plan = skip(ImportRowAction::skipError, kIdInNameColumn)},
    {.name = "a name without an id",
     .row = texts({"خالد"}),
     .plan = skip(ImportRowAction::skipError, kIdMissingBesideName)},
    {.name = "neither name nor id",
     .row = texts({"", "", "", "سعاد"}),
     .plan = skip(ImportRowAction::skipError, kIdEmpty)},
    {.name = "an id of five digits",
     .row = texts({"سامي", "12345"}),
     .plan = skip(ImportRowAction::skipError, kIdInvalid)},
    {.name = "an id seen on an earlier row",
     .row = texts({"أحمد ثاني", "400000001"}),
     .plan = skip(ImportRowAction::skipDuplicateInFile, kDuplicate),
     .seenBefore = {QStringLiteral("400000001")}},
    {.name = "an id without a name counts as seen",
     .row = texts({"", "400000003", "0599000003"}),
     .plan = skip(ImportRowAction::skipError, kNameEmpty),
     .seen = QStringLiteral("400000003")},
    {.name = "an id in Arabic-Indic digits is folded",
     .row = texts({"باسل", "٤٠٠٠٠٠٠٠٥"}),
     .plan = create(family("باسل", "400000005")),
     .seen = QStringLiteral("400000005")},
    {.name = "a spouse with the head's id is dropped",
     .row = texts({"ليث", "400000004", "", "ريم", "400000004"}),
     .plan = create(family("ليث", "400000004")),
     .seen = QStringLiteral("400000004")},
    {.name = "a spouse id of eight digits is dropped",
     .row = texts({"ليث", "400000004", "", "ريم", "40000004"}),
     .plan = create(family("ليث", "400000004")),
     .seen = QStringLiteral("400000004")},
    {.name = "a spouse without a name is dropped",
     .row = texts({"ليث", "400000004", "", "", "400000044"}),
     .plan = create(family("ليث", "400000004")),
     .seen = QStringLiteral("400000004")},
    {.name = "a count without digits counts nothing",
     .row = texts({"ليث", "400000004", "", "", "", "بلا"}),
     .plan = create(family("ليث", "400000004")),
     .seen = QStringLiteral("400000004")},
    {.name = "numbers as the sheet stored them",
     .row = ExcelRow{text(QStringLiteral("هاني")), number(400000006), number(599123456)},
     .plan = create(with(family("هاني", "400000006"),
                         [](FamilyDraft& f) { f.phone = QStringLiteral("0599123456"); })),
     .seen = QStringLiteral("400000006"),
     .cells = QStringList{"هاني", "400000006", "599123456", "", "", "", ""}},
    {.name = "the head id under an unmapped second id column",
     .row = texts({"وائل", "", "400000007"}),
     .plan = create(family("وائل", "400000007")),
     .seen = QStringLiteral("400000007"),
     .labels = {QStringLiteral("اسم رب الأسرة"), QStringLiteral("ملاحظات"),
                QStringLiteral("رقم الهوية 2")},
     .mapping = {{ImportField::headName, 0}, {ImportField::familyNotes, 1}}},
    {.name = "the spouse's id column never gives the head's id",
     .row = texts({"وائل", "400000007"}),
     .plan = skip(ImportRowAction::skipError, kIdMissingBesideName),
     .labels = {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")},
     .mapping = {{ImportField::headName, 0}, {ImportField::spouseId, 1}}},
    {.name = "every field, trimmed, lands where the table says",
     .row = texts(kWideCells),
     .plan = create(landed(kWideValues)),
     .seen = QStringLiteral("400000008"),
     .labels = kWideLabels,
     .mapping = wideMapping()},
    {.name = "a row longer than the labels keeps every cell",
     .row = texts({"رامي", "400000009", "", "", "", "", "", "خارج الجدول"}),
     .plan = create(family("رامي", "400000009")),
     .seen = QStringLiteral("400000009")},
};

// The row's texts trimmed, as many as the labels or the row has.
QStringList rowTexts(const ExcelRow& row, int labelCount) {
    QStringList cells;
    for (const Cell& cell : row) {
        // An absent cell gives an empty text; a row longer than the labels keeps its extra cells,
        // and a shorter one is padded.
        cells << (cell ? cell->text.trimmed() : QString());
    }
    while (cells.size() < labelCount) {
        cells << QString();
    }
    return cells;
}

}  // namespace

TEST(ImportRowPlan, EachRowGetsItsPlan) {
    for (const PlanCase& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each case starts from its own copy of seenBefore, so seen ids never carry from one case
        // into the next.
        QSet<QString> seen = c.seenBefore;
        const RowPlan plan = planRow(kExistingHeadIds, kHeadIdToFamilyId, c.labels, c.mapping,
                                     c.mode, c.row, kRowIndex, seen);
        RowPlan expected = c.plan;
        expected.rowIndex = kRowIndex;
        // Only the numbers case spells out its kept texts; the other cases expect the row's
        // trimmed texts.
        expected.cells = c.cells.value_or(rowTexts(c.row, c.labels.size()));
        // The member checks show which part differs, and the whole-plan check also catches any
        // member not listed.
        EXPECT_EQ(plan.action, expected.action);
        EXPECT_EQ(plan.message, expected.message);
        EXPECT_EQ(plan.bundle, expected.bundle);
        EXPECT_EQ(plan.existingFamilyId, expected.existingFamilyId);
        EXPECT_EQ(plan.cells, expected.cells);
        EXPECT_EQ(plan, expected);
        QSet<QString> seenAfter = c.seenBefore;
        if (c.seen) {
            seenAfter.insert(*c.seen);
        }
        // seen gains the case's head id only when planning got that far; otherwise it is
        // unchanged.
        EXPECT_EQ(seen, seenAfter);
    }
}

// The headers searched for a head id when the mapped column has none: the head id's own
// synonyms, then the second id column's.
TEST(ImportRowPlan, TheHeadIdIsLookedForUnderTheseHeaders) {
    // The list is compared whole and in order, so adding, dropping or reordering a header fails.
    EXPECT_EQ(headIdFallbackKeys(),
              (QStringList{QStringLiteral("هويةربالاسره"), QStringLiteral("هويهربالاسره"),
                           QStringLiteral("رقمالهويه"), QStringLiteral("رقمهويه"),
                           QStringLiteral("رقمهويه2"), QStringLiteral("هويه"),
                           QStringLiteral("الهويه"), QStringLiteral("headid"),
                           QStringLiteral("nationalid"), QStringLiteral("familyheadid"),
                           QStringLiteral("headoffamilyid"), QStringLiteral("رقمالهويه2")}));
}
