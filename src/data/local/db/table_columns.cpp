/*
 * Builds the column list of each table once, in a function-local static, from small helpers that
 * pair an SQL column name with the record member it maps to. Each list sets every column's table,
 * adds defaults and foreign-key clauses as constraint text, and follows the member order of the
 * matching record in records.h. The three code tables and the three link tables share one builder
 * each, differing only in names and the referenced table.
 */
#include "src/data/local/db/table_columns.h"

using namespace vsql;

namespace {

// The target is full constraint text passed on as written, such as "REFERENCES Family (id) ON
// DELETE CASCADE".
ColumnInfo references(ColumnInfo c, const char* target) {
    return withConstraint(std::move(c), QString::fromUtf8(target));
}

// Nullable text, paired with an OptionalText member; requiredText below is the same column without
// nullable, paired with a QString.
ColumnInfo optionalText(const char* name, const char* member) {
    return nullable(textColumn(QString::fromUtf8(name), QString::fromUtf8(member)));
}

ColumnInfo requiredText(const char* name, const char* member) {
    return textColumn(QString::fromUtf8(name), QString::fromUtf8(member));
}

// defaultValue stays false everywhere except is_active in the code tables.
ColumnInfo flag(const char* name, const char* member, bool defaultValue = false) {
    return boolColumn(QString::fromUtf8(name), QString::fromUtf8(member), defaultValue);
}

// Takes the list by value and stamps the table name on every column, so callers need not repeat it
// per column.
QVector<ColumnInfo> inTable(const char* table, QVector<ColumnInfo> columns) {
    for (ColumnInfo& c : columns) {
        c.table = QString::fromUtf8(table);
    }
    return columns;
}

// Every table with an id uses this same autoincrement key, named id for both column and member.
ColumnInfo key() {
    return autoIncrementKey(QStringLiteral("id"), QStringLiteral("id"));
}

// Integer column with the SQL default text 0, used for the family counts and sort_order.
ColumnInfo count(const char* name, const char* member) {
    return withDefault(intColumn(QString::fromUtf8(name), QString::fromUtf8(member)),
                       QStringLiteral("0"));
}

}  // namespace

// Column names keep their stored spelling, mixed case included (AccommodationStatus, WorkStatus),
// since this name is the one SQL sees; head_id is UNIQUE, so two families cannot share a head id.
const QVector<ColumnInfo>& familyColumns() {
    static const QVector<ColumnInfo> columns = inTable(
        "Family", {
                      key(),
                      requiredText("head_name", "headName"),
                      withConstraint(requiredText("head_id", "headId"), QStringLiteral("UNIQUE")),
                      optionalText("phone", "phone"),
                      optionalText("alt_phone", "altPhone"),
                      count("members_count", "membersCount"),
                      count("camp_support_count", "campSupportCount"),
                      flag("has_detailed_persons", "hasDetailedPersons"),
                      optionalText("housing_status", "housingStatus"),
                      optionalText("AccommodationStatus", "accommodationStatus"),
                      optionalText("WorkStatus", "workStatus"),
                      optionalText("TypeWork", "typeWork"),
                      optionalText("CampName", "campName"),
                      optionalText("RepresentativeName", "representativeName"),
                      optionalText("support_type", "supportType"),
                      optionalText("pre_displacement_address", "preDisplacementAddress"),
                      optionalText("post_displacement_address", "postDisplacementAddress"),
                      optionalText("notes", "notes"),
                      flag("any_disability", "anyDisability"),
                  });
    return columns;
}

// family_id cascades: deleting a Family row deletes its persons, and through their own cascades
// their link rows, once foreign keys are on.
const QVector<ColumnInfo>& personColumns() {
    static const QVector<ColumnInfo> columns = inTable(
        "Person", {
                      key(),
                      references(intColumn(QStringLiteral("family_id"), QStringLiteral("familyId")),
                                 "REFERENCES Family (id) ON DELETE CASCADE"),
                      requiredText("name", "name"),
                      requiredText("national_id", "nationalId"),
                      optionalText("birth_date", "birthDate"),
                      optionalText("gender", "gender"),
                      optionalText("relation_to_head", "relationToHead"),
                      optionalText("marital_status", "maritalStatus"),
                      flag("is_head", "isHead"),
                      flag("has_chronic_disease", "hasChronicDisease"),
                      flag("has_disability", "hasDisability"),
                      flag("has_war_injury", "hasWarInjury"),
                      flag("is_pregnant", "isPregnant"),
                      flag("is_lactating", "isLactating"),
                      optionalText("chronic_disease_type", "chronicDiseaseType"),
                      optionalText("chronic_disease_other", "chronicDiseaseOther"),
                      optionalText("disability_type", "disabilityType"),
                      optionalText("disability_other", "disabilityOther"),
                      optionalText("war_injury_type", "warInjuryType"),
                      optionalText("war_injury_other", "warInjuryOther"),
                      optionalText("notes", "notes"),
                  });
    return columns;
}

// fee_amount is a real column with default 0.0 to match the double member.
const QVector<ColumnInfo>& aidTypeColumns() {
    static const QVector<ColumnInfo> columns = inTable(
        "aid_types",
        {
            key(),
            requiredText("name", "name"),
            requiredText("created_at", "createdAt"),
            optionalText("pay_aid", "payAid"),
            flag("has_fee", "hasFee"),
            withDefault(realColumn(QStringLiteral("fee_amount"), QStringLiteral("feeAmount")),
                        QStringLiteral("0.0")),
        });
    return columns;
}

// Both ids cascade, so a distribution row goes when either its family or its aid type is deleted.
const QVector<ColumnInfo>& aidDistributionColumns() {
    static const QVector<ColumnInfo> columns = inTable(
        "aid_distribution",
        {
            key(),
            references(intColumn(QStringLiteral("family_id"), QStringLiteral("familyId")),
                       "REFERENCES Family (id) ON DELETE CASCADE"),
            references(intColumn(QStringLiteral("aid_type_id"), QStringLiteral("aidTypeId")),
                       "REFERENCES aid_types (id) ON DELETE CASCADE"),
            requiredText("aid_date", "aidDate"),
            flag("paid_fee", "paidFee"),
            flag("received", "received"),
        });
    return columns;
}

// date sits between the two ids here and in AidTarget's members; reordering one side alone would
// misalign them.
const QVector<ColumnInfo>& aidTargetColumns() {
    static const QVector<ColumnInfo> columns = inTable(
        "AidTarget",
        {
            key(),
            references(intColumn(QStringLiteral("aid_type_id"), QStringLiteral("aidTypeId")),
                       "REFERENCES aid_types (id) ON DELETE CASCADE"),
            requiredText("date", "date"),
            references(intColumn(QStringLiteral("family_id"), QStringLiteral("familyId")),
                       "REFERENCES Family (id) ON DELETE CASCADE"),
        });
    return columns;
}

namespace {
// No key() here: code is the identifying column, and is_active defaults to true.
QVector<ColumnInfo> codeTypeColumns(const char* table) {
    return inTable(table, {
                              requiredText("code", "code"),
                              optionalText("name_ar", "nameAr"),
                              optionalText("name_en", "nameEn"),
                              flag("is_active", "isActive", true),
                              count("sort_order", "sortOrder"),
                          });
}
}  // namespace

// The static is built on first call and lives for the program, so the returned reference stays
// valid.
const QVector<ColumnInfo>& diseaseTypeColumns() {
    static const QVector<ColumnInfo> columns = codeTypeColumns("disease_type");
    return columns;
}

const QVector<ColumnInfo>& disabilityTypeColumns() {
    static const QVector<ColumnInfo> columns = codeTypeColumns("disability_type");
    return columns;
}

const QVector<ColumnInfo>& warInjuryTypeColumns() {
    static const QVector<ColumnInfo> columns = codeTypeColumns("war_injury_type");
    return columns;
}

namespace {
// person_id always cascades with its person; the code column takes the caller's reference clause,
// which for all three link tables is RESTRICT, so a code still in use cannot be deleted.
QVector<ColumnInfo> linkColumns(const char* table, const char* codeName, const char* codeMember,
                                const char* reference) {
    return inTable(
        table, {
                   references(intColumn(QStringLiteral("person_id"), QStringLiteral("personId")),
                              "REFERENCES Person (id) ON DELETE CASCADE"),
                   references(requiredText(codeName, codeMember), reference),
               });
}
}  // namespace

// disease_code must name an existing disease_type code, which the seeds in schema.cpp provide.
const QVector<ColumnInfo>& personDiseaseColumns() {
    static const QVector<ColumnInfo> columns =
        linkColumns("person_disease", "disease_code", "diseaseCode",
                    "REFERENCES disease_type (code) ON DELETE RESTRICT");
    return columns;
}

const QVector<ColumnInfo>& personDisabilityColumns() {
    static const QVector<ColumnInfo> columns =
        linkColumns("person_disability", "disability_code", "disabilityCode",
                    "REFERENCES disability_type (code) ON DELETE RESTRICT");
    return columns;
}

const QVector<ColumnInfo>& personWarInjuryColumns() {
    static const QVector<ColumnInfo> columns =
        linkColumns("person_war_injury", "war_injury_code", "warInjuryCode",
                    "REFERENCES war_injury_type (code) ON DELETE RESTRICT");
    return columns;
}
