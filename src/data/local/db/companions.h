/*
 * Declares one partial-row type per table. Each type borrows the columns of a named row type and
 * holds one Val per column. It also has a static insert builder that takes the values each insert
 * needs, and a field list. Fields a caller does not set stay in Val's default state, so an update
 * built from a companion carries only what was set; AidDao's fee update relies on this. The three
 * link tables share one macro and differ only in the name of their code column.
 */
#pragma once

#include "platform/sqlite/value.h"
#include "src/data/local/db/records.h"

// Partial rows for inserts and updates: each field absent, present with NULL, or present.

#define VELMORA_COMPANION(Type, Row)                    \
    static constexpr const char* kName = #Type;         \
    static const QVector<vsql::ColumnInfo>& columns() { \
        return Row::columns();                          \
    }                                                   \
    bool operator==(const Type&) const = default;       \
    vsql::ColumnMap toColumns() const {                 \
        return vsql::companionColumnMap(*this);         \
    }

// Short alias for the three-state column value used by every field below.
template <class T>
using Val = vsql::Value<T>;

// A Family row in partial form.
struct FamiliesCompanion {
    VELMORA_COMPANION(FamiliesCompanion, Family)

    Val<qint64> id;
    Val<QString> headName;
    Val<QString> headId;
    Val<QString> phone;
    Val<QString> altPhone;
    Val<qint64> membersCount;
    Val<qint64> campSupportCount;
    Val<bool> hasDetailedPersons;
    Val<QString> housingStatus;
    Val<QString> accommodationStatus;
    Val<QString> workStatus;
    Val<QString> typeWork;
    Val<QString> campName;
    Val<QString> representativeName;
    Val<QString> supportType;
    Val<QString> preDisplacementAddress;
    Val<QString> postDisplacementAddress;
    Val<QString> notes;
    Val<bool> anyDisability;

    // The insert constructor: the required fields; set optional ones on the result.
    static FamiliesCompanion insert(QString headName, QString headId) {
        // Starts with every field in its default state; only the two head fields are set.
        FamiliesCompanion c;
        c.headName = std::move(headName);
        c.headId = std::move(headId);
        return c;
    }

    // Lists all nineteen fields in declaration order.
    VELMORA_FIELDS(id, headName, headId, phone, altPhone, membersCount, campSupportCount,
                   hasDetailedPersons, housingStatus, accommodationStatus, workStatus, typeWork,
                   campName, representativeName, supportType, preDisplacementAddress,
                   postDisplacementAddress, notes, anyDisability)
};

// A Person row in partial form; familyId links it to its family.
struct PersonsCompanion {
    VELMORA_COMPANION(PersonsCompanion, Person)

    Val<qint64> id;
    Val<qint64> familyId;
    Val<QString> name;
    Val<QString> nationalId;
    Val<QString> birthDate;
    Val<QString> gender;
    Val<QString> relationToHead;
    Val<QString> maritalStatus;
    Val<bool> isHead;
    Val<bool> hasChronicDisease;
    Val<bool> hasDisability;
    Val<bool> hasWarInjury;
    Val<bool> isPregnant;
    Val<bool> isLactating;
    Val<QString> chronicDiseaseType;
    Val<QString> chronicDiseaseOther;
    Val<QString> disabilityType;
    Val<QString> disabilityOther;
    Val<QString> warInjuryType;
    Val<QString> warInjuryOther;
    Val<QString> notes;

    // Sets the family link, name and national id and leaves every other field in its default
    // state.
    static PersonsCompanion insert(qint64 familyId, QString name, QString nationalId) {
        PersonsCompanion c;
        c.familyId = familyId;
        c.name = std::move(name);
        c.nationalId = std::move(nationalId);
        return c;
    }

    // Lists all twenty-one fields in declaration order.
    VELMORA_FIELDS(id, familyId, name, nationalId, birthDate, gender, relationToHead, maritalStatus,
                   isHead, hasChronicDisease, hasDisability, hasWarInjury, isPregnant, isLactating,
                   chronicDiseaseType, chronicDiseaseOther, disabilityType, disabilityOther,
                   warInjuryType, warInjuryOther, notes)
};

// An aid type. When its insert is ignored, AidDao::upsertAidType finds the existing row by name
// together with createdAt.
struct AidTypesCompanion {
    VELMORA_COMPANION(AidTypesCompanion, AidType)

    Val<qint64> id;
    Val<QString> name;
    Val<QString> createdAt;
    Val<QString> payAid;
    Val<bool> hasFee;
    Val<double> feeAmount;

    // hasFee and feeAmount default to a default-constructed Val, so a caller passing neither
    // leaves both fee fields in that state.
    static AidTypesCompanion insert(QString name, QString createdAt, Val<bool> hasFee = {},
                                    Val<double> feeAmount = {}) {
        AidTypesCompanion c;
        c.name = std::move(name);
        c.createdAt = std::move(createdAt);
        c.hasFee = hasFee;
        c.feeAmount = feeAmount;
        return c;
    }

    VELMORA_FIELDS(id, name, createdAt, payAid, hasFee, feeAmount)
};

// One family's record for one aid type on one date, with its paid and received marks.
struct AidDistributionCompanion {
    VELMORA_COMPANION(AidDistributionCompanion, AidDistributionData)

    Val<qint64> id;
    Val<qint64> familyId;
    Val<qint64> aidTypeId;
    Val<QString> aidDate;
    Val<bool> paidFee;
    Val<bool> received;

    // The scope DAO passes false for both marks, so a new row starts unpaid and not received.
    static AidDistributionCompanion insert(qint64 familyId, qint64 aidTypeId, QString aidDate,
                                           Val<bool> paidFee = {}, Val<bool> received = {}) {
        AidDistributionCompanion c;
        c.familyId = familyId;
        c.aidTypeId = aidTypeId;
        c.aidDate = std::move(aidDate);
        c.paidFee = paidFee;
        c.received = received;
        return c;
    }

    VELMORA_FIELDS(id, familyId, aidTypeId, aidDate, paidFee, received)
};

// Names one family as a target of an aid type on a date. The scope query limits its list to these
// families whenever any exist for that pair.
struct AidTargetsCompanion {
    VELMORA_COMPANION(AidTargetsCompanion, AidTarget)

    Val<qint64> id;
    Val<qint64> aidTypeId;
    Val<QString> date;
    Val<qint64> familyId;

    // All three fields are set; only id is left in its default state.
    static AidTargetsCompanion insert(qint64 aidTypeId, QString date, qint64 familyId) {
        AidTargetsCompanion c;
        c.aidTypeId = aidTypeId;
        c.date = std::move(date);
        c.familyId = familyId;
        return c;
    }

    VELMORA_FIELDS(id, aidTypeId, date, familyId)
};

// The link tables' implicit row id is never given; it prints last.
#define VELMORA_LINK_COMPANION(Type, Row, codeField)        \
    struct Type {                                           \
        VELMORA_COMPANION(Type, Row)                        \
        Val<qint64> personId;                               \
        Val<QString> codeField;                             \
        Val<qint64> rowid;                                  \
        static Type insert(qint64 personId, QString code) { \
            Type c;                                         \
            c.personId = personId;                          \
            c.codeField = std::move(code);                  \
            return c;                                       \
        }                                                   \
        VELMORA_FIELDS(personId, codeField)                 \
    };

// Each expansion defines a whole struct: the person id, the named code column, and a rowid that
// its field list leaves out.
VELMORA_LINK_COMPANION(PersonDiseasesCompanion, PersonDisease, diseaseCode)
VELMORA_LINK_COMPANION(PersonDisabilitiesCompanion, PersonDisability, disabilityCode)
VELMORA_LINK_COMPANION(PersonWarInjuriesCompanion, PersonWarInjury, warInjuryCode)
