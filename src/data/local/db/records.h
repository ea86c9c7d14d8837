/*
 * Declares one plain struct per local table, each tied to its column list by columns() and
 * carrying a record name in kName. VELMORA_FIELDS gives every struct fields(), a std::tie of
 * references to its members, and VELMORA_ROW_RECORD adds defaulted equality plus column-map and
 * JSON forms built by the vsql record helpers. The member order in each VELMORA_FIELDS call
 * matches the struct's column list, so a new column goes in at the same position in both places.
 * The two later macros stamp out identical layouts for the three health code tables and the three
 * person-code link tables.
 */
#pragma once

#include <QJsonObject>
#include <QString>
#include <optional>

#include "platform/sqlite/record.h"
#include "src/data/local/db/table_columns.h"

// Defines fields() over the listed members, in column order, for the generic record operations.
#define VELMORA_FIELDS(...)             \
    auto fields() {                     \
        return std::tie(__VA_ARGS__);   \
    }                                   \
    auto fields() const {               \
        return std::tie(__VA_ARGS__);   \
    }                                   \
    QString toString() const {          \
        return vsql::recordText(*this); \
    }

// The common operations of row records: column map, JSON form, equality, hash.
#define VELMORA_ROW_RECORD(Type)                  \
    bool operator==(const Type&) const = default; \
    vsql::ColumnMap toColumns() const {           \
        return vsql::recordColumnMap(*this);      \
    }                                             \
    QJsonObject toJson() const {                  \
        return vsql::recordJson(*this);           \
    }

using OptionalText = std::optional<QString>;

// QString members back required text columns and OptionalText members back nullable ones, so a
// NULL cell is an empty optional rather than an empty string.
struct Family {
    static constexpr const char* kName = "Family";
    static const QVector<vsql::ColumnInfo>& columns() { return familyColumns(); }

    qint64 id = 0;
    QString headName;
    QString headId;
    OptionalText phone;
    OptionalText altPhone;
    qint64 membersCount = 0;
    qint64 campSupportCount = 0;
    bool hasDetailedPersons = false;
    OptionalText housingStatus;
    OptionalText accommodationStatus;
    OptionalText workStatus;
    OptionalText typeWork;
    OptionalText campName;
    OptionalText representativeName;
    OptionalText supportType;
    OptionalText preDisplacementAddress;
    OptionalText postDisplacementAddress;
    OptionalText notes;
    bool anyDisability = false;

    // Nineteen members, matching the nineteen columns of familyColumns() one for one.
    VELMORA_FIELDS(id, headName, headId, phone, altPhone, membersCount, campSupportCount,
                   hasDetailedPersons, housingStatus, accommodationStatus, workStatus, typeWork,
                   campName, representativeName, supportType, preDisplacementAddress,
                   postDisplacementAddress, notes, anyDisability)
    VELMORA_ROW_RECORD(Family)
};

struct Person {
    static constexpr const char* kName = "Person";
    static const QVector<vsql::ColumnInfo>& columns() { return personColumns(); }

    qint64 id = 0;
    // Points at Family.id, and the column cascades on delete, so removing the family removes this
    // row while foreign keys are enabled.
    qint64 familyId = 0;
    QString name;
    QString nationalId;
    OptionalText birthDate;
    OptionalText gender;
    OptionalText relationToHead;
    OptionalText maritalStatus;
    bool isHead = false;
    // These flags are stored as entered, while the PersonWithAge view computes its own has_*
    // values from the link tables, so the two can disagree.
    bool hasChronicDisease = false;
    bool hasDisability = false;
    bool hasWarInjury = false;
    bool isPregnant = false;
    bool isLactating = false;
    OptionalText chronicDiseaseType;
    OptionalText chronicDiseaseOther;
    OptionalText disabilityType;
    OptionalText disabilityOther;
    OptionalText warInjuryType;
    OptionalText warInjuryOther;
    OptionalText notes;

    // Twenty-one members, in the order of personColumns().
    VELMORA_FIELDS(id, familyId, name, nationalId, birthDate, gender, relationToHead, maritalStatus,
                   isHead, hasChronicDisease, hasDisability, hasWarInjury, isPregnant, isLactating,
                   chronicDiseaseType, chronicDiseaseOther, disabilityType, disabilityOther,
                   warInjuryType, warInjuryOther, notes)
    VELMORA_ROW_RECORD(Person)
};

// kName is the record name and differs from the SQL table aid_types, which AidTypesTable supplies.
struct AidType {
    static constexpr const char* kName = "AidType";
    static const QVector<vsql::ColumnInfo>& columns() { return aidTypeColumns(); }

    qint64 id = 0;
    QString name;
    QString createdAt;
    OptionalText payAid;
    bool hasFee = false;
    // A double to match the real column fee_amount, whose default is 0.0.
    double feeAmount = 0.0;

    VELMORA_FIELDS(id, name, createdAt, payAid, hasFee, feeAmount)
    VELMORA_ROW_RECORD(AidType)
};

// Row of aid_distribution: one family's aid of one type on one date, with its fee and receipt
// marks; both ids cascade when the family or the aid type is deleted.
struct AidDistributionData {
    static constexpr const char* kName = "AidDistributionData";
    static const QVector<vsql::ColumnInfo>& columns() { return aidDistributionColumns(); }

    qint64 id = 0;
    qint64 familyId = 0;
    qint64 aidTypeId = 0;
    QString aidDate;
    bool paidFee = false;
    bool received = false;

    VELMORA_FIELDS(id, familyId, aidTypeId, aidDate, paidFee, received)
    VELMORA_ROW_RECORD(AidDistributionData)
};

// Member order follows the AidTarget columns, with date between the two ids.
struct AidTarget {
    static constexpr const char* kName = "AidTarget";
    static const QVector<vsql::ColumnInfo>& columns() { return aidTargetColumns(); }

    qint64 id = 0;
    qint64 aidTypeId = 0;
    QString date;
    qint64 familyId = 0;

    VELMORA_FIELDS(id, aidTypeId, date, familyId)
    VELMORA_ROW_RECORD(AidTarget)
};

// Code tables have no id: code is their identifying column, and isActive starts true to match the
// column default set in codeTypeColumns.
#define VELMORA_CODE_TYPE_RECORD(Type, columnList)                                 \
    struct Type {                                                                  \
        static constexpr const char* kName = #Type;                                \
        static const QVector<vsql::ColumnInfo>& columns() { return columnList(); } \
        QString code;                                                              \
        OptionalText nameAr;                                                       \
        OptionalText nameEn;                                                       \
        bool isActive = true;                                                      \
        qint64 sortOrder = 0;                                                      \
        VELMORA_FIELDS(code, nameAr, nameEn, isActive, sortOrder)                  \
        VELMORA_ROW_RECORD(Type)                                                   \
    };

// The three code tables share one layout and differ only in name and column list.
VELMORA_CODE_TYPE_RECORD(DiseaseType, diseaseTypeColumns)
VELMORA_CODE_TYPE_RECORD(DisabilityType, disabilityTypeColumns)
VELMORA_CODE_TYPE_RECORD(WarInjuryType, warInjuryTypeColumns)

#define VELMORA_LINK_RECORD(Type, columnList, codeField)                           \
    struct Type {                                                                  \
        static constexpr const char* kName = #Type;                                \
        static const QVector<vsql::ColumnInfo>& columns() { return columnList(); } \
        qint64 personId = 0;                                                       \
        QString codeField;                                                         \
        VELMORA_FIELDS(personId, codeField)                                        \
        VELMORA_ROW_RECORD(Type)                                                   \
    };

VELMORA_LINK_RECORD(PersonDisease, personDiseaseColumns, diseaseCode)
VELMORA_LINK_RECORD(PersonDisability, personDisabilityColumns, disabilityCode)
VELMORA_LINK_RECORD(PersonWarInjury, personWarInjuryColumns, warInjuryCode)

template <class R>
requires requires(const R& r) {
    r.toColumns();
    R::kName;
}
// Found by QHash and QSet through argument-dependent lookup; the constraint limits it to types
// with toColumns() and kName, which every record here gets from the macros, so unrelated types
// keep their own qHash.
size_t qHash(const R& r, size_t seed = 0) {
    return vsql::recordHash(r, seed);
}
