/*
 * Decides what the family import does with each sheet row: create, update, or skip with a reason.
 * It also builds the family draft and an optional spouse draft from the mapped columns. planRow
 * reads the head id, from its mapped column or else from a header matching the fallback keys. It
 * validates that id, rejects ids already seen in the file through the caller's seenHeadIds set,
 * and applies the insert-only or update-only mode against the existing ids. recordPlanError turns
 * plans with a message into error rows.
 */
#include "src/services/import_row_plan.h"

#include <QRegularExpression>
#include <algorithm>
#include <utility>

#include "src/core/utils/digits.h"

// A row's cells as the header mapping reads them.
struct ImportRowCells {
    static QString text(const std::optional<vxlsx::XlsxCell>& cell) {
        return ExcelImportService::_cellText(cell);
    }
    static std::optional<int> columnByHeaderKeys(const QStringList& labels,
                                                 const QStringList& keys) {
        return ExcelImportService::_findColumnByHeaderKeys(labels, keys);
    }
};

namespace {

// These messages are stored in RowPlan; three of them are also compared by exact text in
// isEmptyHeadIdReason and isInvalidHeadIdReason.
const QString kCorruptRow = QStringLiteral("صف تالف أو ملاحظة — تم تخطيه.");
const QString kHeadIdInNameColumn =
    QStringLiteral("رقم الهوية موجود في عمود «اسم رب الأسرة» — انقله إلى «رقم الهوية 2».");
const QString kHeadIdMissingBesideName =
    QStringLiteral("هوية رب الأسرة فارغة في «رقم الهوية 2» رغم وجود اسم — أضف الهوية أو صحّح الصف.");
const QString kHeadIdEmpty = QStringLiteral("هوية رب الأسرة فارغة.");
const QString kHeadIdInvalid = QStringLiteral("هوية رب الأسرة غير صالحة (يجب 9 أرقام).");
const QString kDuplicateInFile = QStringLiteral("تكرار نفس الهوية داخل الملف.");
const QString kExistsInInsertOnly = QStringLiteral("العائلة موجودة مسبقًا (وضع إضافة جديد فقط).");
const QString kMissingInUpdateOnly = QStringLiteral("العائلة غير موجودة (وضع تحديث فقط).");
const QString kHeadNameEmpty = QStringLiteral("اسم رب الأسرة فارغ.");
const QString kFamilyNotFound = QStringLiteral("تعذر العثور على العائلة للتحديث.");
const QString kSpouseRelation = QStringLiteral("زوج/زوجة");

// Whitespace-only text gives no value; any other text is returned trimmed.
std::optional<QString> _emptyToNull(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    return trimmed;
}

// Digits are folded before the rest is dropped, so "٧ أفراد" counts 7 like "7 أفراد".
std::optional<qint64> _parseMembersCount(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    // Every non-digit is dropped, so "7-8" reads as 78. Text with no digits, or a digit run too
    // long for qint64, fails toLongLong and gives no value.
    static const QRegularExpression nonDigits(QStringLiteral("[^0-9]"));
    const QString digits = toAsciiDigits(trimmed).remove(nonDigits);
    bool ok = false;
    const qint64 count = digits.toLongLong(&ok);
    if (!ok || count < 0) {
        return std::nullopt;
    }
    return count;
}

// The whole text must consist of digits, whitespace, '-', '+', '(' or ')', anchored at both ends.
bool onlyPhoneCharacters(const QString& text) {
    static const QRegularExpression pattern(QStringLiteral(R"(\A[0-9\s\-\+\(\)]+\z)"));
    return pattern.match(text).hasMatch();
}

// A missing column, a negative one or one past the row's end reads as empty text.
QString _v(const ExcelRow& row, std::optional<int> column) {
    if (!column || *column < 0 || *column >= row.size()) {
        return {};
    }
    return ImportRowCells::text(row.at(*column)).trimmed();
}

// A field the mapping does not name reads as empty text.
QString _v(const ExcelRow& row, const ExcelColumnMapping& mapping, ImportField field) {
    const auto it = mapping.constFind(field);
    return it == mapping.constEnd() ? QString() : _v(row, *it);
}

// Returns at least as many texts as there are headers, so an error row lines up with the header
// labels. Cells beyond the headers are kept as well.
QStringList _rowToStrings(const ExcelRow& row, int count) {
    const int size = std::max<int>(count, row.size());
    QStringList texts;
    texts.reserve(size);
    for (int i = 0; i < size; ++i) {
        texts << (i < row.size() ? ImportRowCells::text(row.at(i)).trimmed() : QString());
    }
    return texts;
}

// The mapped column wins. The header-key search is tried only when the mapped column gives empty
// text.
QString _readHeadId(const ExcelRow& row, const ExcelColumnMapping& mapping,
                    const QStringList& headerLabels) {
    const QString mapped = toAsciiDigits(_v(row, mapping, ImportField::headId));
    if (!mapped.isEmpty()) {
        return mapped;
    }
    // A column the mapping gives to another field is that field's, however it is headed: the
    // spouse's id column must never lend its id to the head.
    QStringList labels = headerLabels;
    // Clearing a label blanks it for the search without shifting any column's position.
    for (auto it = mapping.constBegin(); it != mapping.constEnd(); ++it) {
        if (it.key() != ImportField::headId && it.value() >= 0 && it.value() < labels.size()) {
            labels[it.value()].clear();
        }
    }
    const std::optional<int> column =
        ImportRowCells::columnByHeaderKeys(labels, headIdFallbackKeys());
    return column ? toAsciiDigits(_v(row, *column)) : QString();
}

// Counts as a phone if the text has a phone symbol, or is 9 folded characters starting "59", or 10
// starting "05". Otherwise it needs only phone characters and at least 9 characters, spaces and
// signs included.
bool _looksLikePhoneToken(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        return false;
    }
    if (trimmed.contains(QStringLiteral("📞")) || trimmed.contains(QStringLiteral("☎"))) {
        return true;
    }
    const QString folded = toAsciiDigits(trimmed);
    if ((folded.size() == 9 && folded.startsWith(QLatin1String("59"))) ||
        (folded.size() == 10 && folded.startsWith(QLatin1String("05")))) {
        return true;
    }
    return onlyPhoneCharacters(trimmed) && folded.size() >= 9;
}


// Gives no value when the head name is empty; planRow reports that as the empty-name error.
std::optional<ImportFamilyBundle> _bundleFromRow(const ExcelRow& row,
                                                 const ExcelColumnMapping& mapping,
                                                 const QString& headId) {
    const auto v = [&](ImportField field) {
        return _v(row, mapping, field);
    };
    const QString headName = v(ImportField::headName);
    if (headName.isEmpty()) {
        return std::nullopt;
    }
    ImportFamilyBundle bundle;
    const QString spouseName = v(ImportField::spouseName);
    const QString spouseId = toAsciiDigits(v(ImportField::spouseId));
    // A spouse is added only with a name and a valid national id that differs from the head's;
    // otherwise the family imports without a spouse.
    if (!spouseName.isEmpty() && !spouseId.isEmpty() && spouseId != headId &&
        isNationalId(spouseId)) {
        PersonDraft spouse;
        spouse.name = spouseName;
        spouse.nationalId = spouseId;
        spouse.relationToHead = kSpouseRelation;
        bundle.spouse = std::move(spouse);
    }
    FamilyDraft& family = bundle.family;
    family.headName = headName;
    family.headId = headId;
    // A phone the sheet stored as a number comes without its leading "0".
    family.phone = withMobileLeadingZero(toAsciiDigits(v(ImportField::phone)));
    family.altPhone = withMobileLeadingZero(toAsciiDigits(v(ImportField::altPhone)));
    family.housingStatus = v(ImportField::housingStatus);
    family.accommodationStatus = v(ImportField::accommodationStatus);
    family.workStatus = v(ImportField::workStatus);
    family.typeWork = v(ImportField::typeWork);
    family.preDisplacementAddress = v(ImportField::preAddress);
    family.postDisplacementAddress = v(ImportField::postAddress);
    family.notes = v(ImportField::familyNotes);
    // Blank optional fields hold no value, while the text fields above keep empty strings.
    family.campName = _emptyToNull(v(ImportField::campName));
    family.representativeName = _emptyToNull(v(ImportField::representativeName));
    family.headGender = _emptyToNull(v(ImportField::headGender));
    family.headMaritalStatus = _emptyToNull(v(ImportField::headMaritalStatus));
    family.membersCount = _parseMembersCount(v(ImportField::membersCount));
    return bundle;
}

}  // namespace

// Built once: the head id's synonyms plus one extra key, used by the header search in _readHeadId.
const QStringList& headIdFallbackKeys() {
    static const QStringList keys =
        importFieldInfo(ImportField::headId).synonyms + QStringList{QStringLiteral("رقمالهويه2")};
    return keys;
}

// Returns false as soon as one signal is present: a head id, a head name, a spouse name, or a
// phone longer than 8 folded characters. Otherwise it returns true unless the spouse id is a valid
// national id.
bool rowLacksImportableFamilyData(const ExcelRow& row, const ExcelColumnMapping& mapping) {
    if (!toAsciiDigits(_v(row, mapping, ImportField::headId)).isEmpty() ||
        !_v(row, mapping, ImportField::headName).isEmpty() ||
        !_v(row, mapping, ImportField::spouseName).isEmpty() ||
        toAsciiDigits(_v(row, mapping, ImportField::phone)).size() > 8 ||
        toAsciiDigits(_v(row, mapping, ImportField::altPhone)).size() > 8) {
        return false;
    }
    return !isNationalId(toAsciiDigits(_v(row, mapping, ImportField::spouseId)));
}

// Checks run in a fixed order and the first one that fails decides the plan: id presence, id
// validity, in-file duplicate, mode, head name, then the family-id lookup for an update.
RowPlan planRow(const QSet<QString>& existingHeadIds,
                const QHash<QString, qint64>& headIdToFamilyId, const QStringList& headerLabels,
                const ExcelColumnMapping& mapping, ExcelImportMode mode, const ExcelRow& row,
                int rowIndex, QSet<QString>& seenHeadIds) {
    RowPlan plan;
    plan.rowIndex = rowIndex;
    // The cells are kept for every outcome so that a skipped row can be written to the error
    // sheet.
    plan.cells = _rowToStrings(row, headerLabels.size());
    // skip sets the action and message and returns a copy of plan, so every early return carries
    // the row index and cells.
    const auto skip = [&plan](ImportRowAction action, const QString& message) {
        plan.action = action;
        plan.message = message;
        return plan;
    };

    const QString headId = _readHeadId(row, mapping, headerLabels);
    // An empty id counts as a misplaced id if the name is a national id, as corrupt if the name
    // looks like a phone, and otherwise as a missing id.
    if (headId.isEmpty()) {
        // Without an id, the name column tells a misplaced id from a row of other data.
        const QString name = _v(row, mapping, ImportField::headName);
        if (isNationalId(toAsciiDigits(name))) {
            return skip(ImportRowAction::skipError, kHeadIdInNameColumn);
        }
        if (_looksLikePhoneToken(name)) {
            return skip(ImportRowAction::skipCorrupt, kCorruptRow);
        }
        return skip(ImportRowAction::skipError,
                    name.isEmpty() ? kHeadIdEmpty : kHeadIdMissingBesideName);
    }
    if (!isNationalId(headId)) {
        return skip(ImportRowAction::skipError, kHeadIdInvalid);
    }
    if (seenHeadIds.contains(headId)) {
        return skip(ImportRowAction::skipDuplicateInFile, kDuplicateInFile);
    }
    // A valid id enters seenHeadIds before the mode and name checks. So the first row with that id
    // claims it, and later rows are duplicates even when that first row is then skipped.
    seenHeadIds.insert(headId);
    const bool exists = existingHeadIds.contains(headId);
    if (mode == ExcelImportMode::insertOnly && exists) {
        return skip(ImportRowAction::skipByMode, kExistsInInsertOnly);
    }
    if (mode == ExcelImportMode::updateOnly && !exists) {
        return skip(ImportRowAction::skipByMode, kMissingInUpdateOnly);
    }
    std::optional<ImportFamilyBundle> bundle = _bundleFromRow(row, mapping, headId);
    if (!bundle) {
        return skip(ImportRowAction::skipError, kHeadNameEmpty);
    }
    if (!exists) {
        plan.action = ImportRowAction::create;
        plan.bundle = std::move(bundle);
        return plan;
    }
    const auto familyId = headIdToFamilyId.constFind(headId);
    // An id in existingHeadIds but missing from headIdToFamilyId is reported as an error, not
    // turned into a create.
    if (familyId == headIdToFamilyId.constEnd()) {
        return skip(ImportRowAction::skipError, kFamilyNotFound);
    }
    plan.action = ImportRowAction::update;
    plan.bundle = std::move(bundle);
    plan.existingFamilyId = *familyId;
    return plan;
}

// Plans with no message, or an empty one, add nothing; the error row's number is rowIndex + 1,
// which makes it one-based.
void recordPlanError(const RowPlan& plan, QVector<ExcelImportErrorRow>& errorRows) {
    if (!plan.message || plan.message->isEmpty()) {
        return;
    }
    errorRows << ExcelImportErrorRow{plan.rowIndex + 1, *plan.message, plan.cells};
}

// These tests compare by exact text against the message constants planRow stores.
bool isEmptyHeadIdReason(const QString& reason) {
    return reason == kHeadIdMissingBesideName || reason == kHeadIdEmpty;
}

bool isInvalidHeadIdReason(const QString& reason) {
    return reason == kHeadIdInvalid;
}
