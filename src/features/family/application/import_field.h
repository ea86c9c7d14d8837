#pragma once

#include <QHashFunctions>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>
#include <variant>

#include "src/features/family/application/family_draft.h"
#include "src/features/family/application/person_draft.h"

// The values an import row can give, one per column the user may map; in the order in which the
// header mapping walks them.
enum class ImportField {
    headName,
    headId,
    phone,
    altPhone,
    housingStatus,
    accommodationStatus,
    workStatus,
    typeWork,
    campName,
    preAddress,
    postAddress,
    familyNotes,
    spouseName,
    spouseId,
    headGender,
    headMaritalStatus,
    membersCount,
    representativeName,
};

inline size_t qHash(ImportField field, size_t seed = 0) noexcept {
    return ::qHash(static_cast<int>(field), seed);
}

// Where a field's value lands in an ImportFamilyBundle: a member of the family's draft, or of
// the spouse's.
using ImportFieldTarget =
    std::variant<QString FamilyDraft::*, std::optional<QString> FamilyDraft::*,
                 std::optional<qint64> FamilyDraft::*, QString PersonDraft::*>;

struct ImportFieldInfo {
    ImportField field;
    // The field's name wherever it is written out: the mapping dialog names its widgets by it.
    QString key;
    // The field as the mapping dialog names it.
    QString label;
    // Header keys (arabicHeaderKey) that name the field, compared as written (a synonym that
    // keeps "ة", "أ" or "/" can match a header only by containment).
    QStringList synonyms;
    ImportFieldTarget target;
};

// Every field, in the enumeration's order.
const QVector<ImportFieldInfo>& importFields();
const ImportFieldInfo& importFieldInfo(ImportField field);

QString importFieldKey(ImportField field);
std::optional<ImportField> importFieldFromKey(const QString& key);
