#include <gtest/gtest.h>

#include "src/services/import_row_plan.h"

namespace {

const QString kCorrupt = QStringLiteral("صف تالف أو ملاحظة — تم تخطيه.");
const QString kIdInNameColumn =
    QStringLiteral("رقم الهوية موجود في عمود «اسم رب الأسرة» — انقله إلى «رقم الهوية 2».");
const QString kIdMissingBesideName =
    QStringLiteral("هوية رب الأسرة فارغة في «رقم الهوية 2» رغم وجود اسم — أضف الهوية أو صحّح الصف.");
const QString kIdEmpty = QStringLiteral("هوية رب الأسرة فارغة.");
const QString kIdInvalid = QStringLiteral("هوية رب الأسرة غير صالحة (يجب 9 أرقام).");
const QString kDuplicate = QStringLiteral("تكرار نفس الهوية داخل الملف.");
const QString kExistsInInsertOnly = QStringLiteral("العائلة موجودة مسبقًا (وضع إضافة جديد فقط).");
const QString kMissingInUpdateOnly = QStringLiteral("العائلة غير موجودة (وضع تحديث فقط).");
const QString kNameEmpty = QStringLiteral("اسم رب الأسرة فارغ.");
const QString kNotFound = QStringLiteral("تعذر العثور على العائلة للتحديث.");

constexpr int kRowIndex = 6;

// The register before the sheet: 300000001 is family 11; 300000002 is a head id the register
// holds but its map no longer has.
const QSet<QString> kExistingHeadIds{QStringLiteral("300000001"), QStringLiteral("300000002")};
const QHash<QString, qint64> kHeadIdToFamilyId{{QStringLiteral("300000001"), 11}};

const QStringList kLabels{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                          QStringLiteral("رقم الجوال"),    QStringLiteral("اسم الزوجة"),
                          QStringLiteral("هوية الزوجة"),   QStringLiteral("عدد الأفراد"),
                          QStringLiteral("ملاحظات")};
const ExcelColumnMapping kMapping{{ImportField::headName, 0},    {ImportField::headId, 1},
                                  {ImportField::phone, 2},       {ImportField::spouseName, 3},
                                  {ImportField::spouseId, 4},    {ImportField::membersCount, 5},
                                  {ImportField::familyNotes, 6}};

using Cell = std::optional<vxlsx::XlsxCell>;

Cell text(const QString& value) {
    vxlsx::XlsxCell cell;
    cell.text = value;
    return cell;
}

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
    ExcelImportMode mode = ExcelImportMode::upsert;
    QSet<QString> seenBefore = {};
    // The head id the plan adds to those seen in the file, when it gets that far.
    std::optional<QString> seen = std::nullopt;
    QStringList labels = kLabels;
    ExcelColumnMapping mapping = kMapping;
    // The row's texts as the plan keeps them, when they are not the row's own texts, trimmed,
    // padded to the labels.
    std::optional<QStringList> cells = std::nullopt;
};

const QStringList kWideLabels{
    QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),     QStringLiteral("جوال 1"),
    QStringLiteral("جوال 2"),        QStringLiteral("حالة السكن"),     QStringLiteral("حالة الإقامة"),
    QStringLiteral("حالة العمل"),    QStringLiteral("نوع العمل"),      QStringLiteral("اسم المخيم"),
    QStringLiteral("الموقع الأصلي"), QStringLiteral("الموقع الحالي"),  QStringLiteral("ملاحظات"),
    QStringLiteral("اسم الزوجة"),    QStringLiteral("هوية الزوجة"),    QStringLiteral("الجنس"),
    QStringLiteral("الحالة الاجتماعية"), QStringLiteral("عدد الأفراد"), QStringLiteral("اسم المندوب")};

// Every field in the column of its place in the table.
ExcelColumnMapping wideMapping() {
    ExcelColumnMapping mapping;
    for (const ImportFieldInfo& info : importFields()) {
        mapping.insert(info.field, static_cast<int>(info.field));
    }
    return mapping;
}

const PlanCase kCases[] = {
    {"a new family with a spouse and a count",
     texts({"أحمد", "400000001", "0599000001", "فاطمة", "400000011", "٧ أفراد", "ملاحظة"}),
     create(with(withSpouse(family("أحمد", "400000001"), "فاطمة", "400000011"),
                 [](FamilyDraft& f) {
                     f.phone = QStringLiteral("0599000001");
                     f.membersCount = 7;
                     f.notes = QStringLiteral("ملاحظة");
                 })),
     ExcelImportMode::upsert, {}, QStringLiteral("400000001")},
    {"an existing family is updated with its family id",
     texts({"محمد", "300000001"}), update(family("محمد", "300000001"), 11),
     ExcelImportMode::upsert, {}, QStringLiteral("300000001")},
    {"an existing family, update only", texts({"محمد", "300000001"}),
     update(family("محمد", "300000001"), 11), ExcelImportMode::updateOnly, {},
     QStringLiteral("300000001")},
    {"an existing family, insert only", texts({"محمد", "300000001"}),
     skip(ImportRowAction::skipByMode, kExistsInInsertOnly), ExcelImportMode::insertOnly, {},
     QStringLiteral("300000001")},
    {"a new family, update only", texts({"سالم", "400000002"}),
     skip(ImportRowAction::skipByMode, kMissingInUpdateOnly), ExcelImportMode::updateOnly, {},
     QStringLiteral("400000002")},
    {"a new family, insert only", texts({"سالم", "400000002"}),
     create(family("سالم", "400000002")), ExcelImportMode::insertOnly, {},
     QStringLiteral("400000002")},
    {"an existing head id missing from the map", texts({"نادر", "300000002"}),
     skip(ImportRowAction::skipError, kNotFound), ExcelImportMode::upsert, {},
     QStringLiteral("300000002")},
    {"a phone number in the name column and no id is corrupt", texts({"0599123456"}),
     skip(ImportRowAction::skipCorrupt, kCorrupt)},
    {"a phone mark in the name column", texts({"📞 للتواصل"}),
     skip(ImportRowAction::skipCorrupt, kCorrupt)},
    {"an id in the name column", texts({"400000002"}),
     skip(ImportRowAction::skipError, kIdInNameColumn)},
    {"a name without an id", texts({"خالد"}), skip(ImportRowAction::skipError, kIdMissingBesideName)},
    {"neither name nor id", texts({"", "", "", "سعاد"}), skip(ImportRowAction::skipError, kIdEmpty)},
    {"an id of five digits", texts({"سامي", "12345"}), skip(ImportRowAction::skipError, kIdInvalid)},
    {"an id seen on an earlier row", texts({"أحمد ثاني", "400000001"}),
     skip(ImportRowAction::skipDuplicateInFile, kDuplicate), ExcelImportMode::upsert,
     {QStringLiteral("400000001")}},
    {"an id without a name counts as seen", texts({"", "400000003", "0599000003"}),
     skip(ImportRowAction::skipError, kNameEmpty), ExcelImportMode::upsert, {},
     QStringLiteral("400000003")},
    {"an id in Arabic-Indic digits is folded", texts({"باسل", "٤٠٠٠٠٠٠٠٥"}),
     create(family("باسل", "400000005")), ExcelImportMode::upsert, {},
     QStringLiteral("400000005")},
    {"a spouse with the head's id is dropped", texts({"ليث", "400000004", "", "ريم", "400000004"}),
     create(family("ليث", "400000004")), ExcelImportMode::upsert, {}, QStringLiteral("400000004")},
    {"a spouse id of eight digits is dropped", texts({"ليث", "400000004", "", "ريم", "40000004"}),
     create(family("ليث", "400000004")), ExcelImportMode::upsert, {}, QStringLiteral("400000004")},
    {"a spouse without a name is dropped", texts({"ليث", "400000004", "", "", "400000044"}),
     create(family("ليث", "400000004")), ExcelImportMode::upsert, {}, QStringLiteral("400000004")},
    {"a count without digits counts nothing",
     texts({"ليث", "400000004", "", "", "", "بلا"}), create(family("ليث", "400000004")),
     ExcelImportMode::upsert, {}, QStringLiteral("400000004")},
    {"numbers as the sheet stored them",
     ExcelRow{text(QStringLiteral("هاني")), number(400000006), number(599123456)},
     create(with(family("هاني", "400000006"),
                 [](FamilyDraft& f) { f.phone = QStringLiteral("0599123456"); })),
     ExcelImportMode::upsert, {}, QStringLiteral("400000006"), kLabels, kMapping,
     QStringList{"هاني", "400000006", "599123456", "", "", "", ""}},
    {"the head id under an unmapped second id column",
     texts({"وائل", "", "400000007"}), create(family("وائل", "400000007")),
     ExcelImportMode::upsert, {}, QStringLiteral("400000007"),
     {QStringLiteral("اسم رب الأسرة"), QStringLiteral("ملاحظات"), QStringLiteral("رقم الهوية 2")},
     {{ImportField::headName, 0}, {ImportField::familyNotes, 1}}},
    {"the spouse's id column never gives the head's id", texts({"وائل", "400000007"}),
     skip(ImportRowAction::skipError, kIdMissingBesideName), ExcelImportMode::upsert, {},
     std::nullopt, {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية")},
     {{ImportField::headName, 0}, {ImportField::spouseId, 1}}},
    {"every field, trimmed; blank optional values absent",
     texts({" أمين ", "400000008", "599000008", " ٠٥٩٨٠٠٠٠٠٨ ", " خيمة ", " نازح ", " يعمل ",
            " بناء ", " مخيم الأمل ", " غزة ", " رفح ", " ملاحظة ", " هدى ", "٤٠٠٠٠٠٠١٨",
            " ذكر ", " متزوج ", " 6 ", " المندوب "}),
     create(with(withSpouse(family("أمين", "400000008"), "هدى", "400000018"),
                 [](FamilyDraft& f) {
                     f.phone = QStringLiteral("0599000008");
                     f.altPhone = QStringLiteral("0598000008");
                     f.housingStatus = QStringLiteral("خيمة");
                     f.accommodationStatus = QStringLiteral("نازح");
                     f.workStatus = QStringLiteral("يعمل");
                     f.typeWork = QStringLiteral("بناء");
                     f.campName = QStringLiteral("مخيم الأمل");
                     f.preDisplacementAddress = QStringLiteral("غزة");
                     f.postDisplacementAddress = QStringLiteral("رفح");
                     f.notes = QStringLiteral("ملاحظة");
                     f.headGender = QStringLiteral("ذكر");
                     f.headMaritalStatus = QStringLiteral("متزوج");
                     f.membersCount = 6;
                     f.representativeName = QStringLiteral("المندوب");
                 })),
     ExcelImportMode::upsert, {}, QStringLiteral("400000008"), kWideLabels, wideMapping()},
    {"a row longer than the labels keeps every cell",
     texts({"رامي", "400000009", "", "", "", "", "", "خارج الجدول"}),
     create(family("رامي", "400000009")), ExcelImportMode::upsert, {},
     QStringLiteral("400000009")},
};

// The row's texts trimmed, as many as the labels or the row has.
QStringList rowTexts(const ExcelRow& row, int labelCount) {
    QStringList cells;
    for (const Cell& cell : row) {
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
        QSet<QString> seen = c.seenBefore;
        const RowPlan plan = planRow(kExistingHeadIds, kHeadIdToFamilyId, c.labels, c.mapping,
                                     c.mode, c.row, kRowIndex, seen);
        RowPlan expected = c.plan;
        expected.rowIndex = kRowIndex;
        expected.cells = c.cells.value_or(rowTexts(c.row, c.labels.size()));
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
        EXPECT_EQ(seen, seenAfter);
    }
}

// The headers searched for a head id when the mapped column has none: the head id's own
// synonyms, then the second id column's.
TEST(ImportRowPlan, TheHeadIdIsLookedForUnderTheseHeaders) {
    EXPECT_EQ(headIdFallbackKeys(),
              (QStringList{QStringLiteral("هويةربالاسره"), QStringLiteral("هويهربالاسره"),
                           QStringLiteral("رقمالهويه"), QStringLiteral("رقمهويه"),
                           QStringLiteral("رقمهويه2"), QStringLiteral("هويه"),
                           QStringLiteral("الهويه"), QStringLiteral("headid"),
                           QStringLiteral("nationalid"), QStringLiteral("familyheadid"),
                           QStringLiteral("headoffamilyid"), QStringLiteral("رقمالهويه2")}));
}
