/*
 * Binds each record type to its SQL table through vsql::Table, and the name passed here, not the
 * record's kName, is the table name: AidType rows live in aid_types, AidDistributionData rows in
 * aid_distribution. The second constructor argument is empty where the record has an autoincrement
 * id and lists columns for the code and link tables, which have none. The third argument, given
 * only for the three aid tables, lists one group of columns.
 */
#pragma once

#include "platform/sqlite/table.h"
#include "src/data/local/db/records.h"

// The table objects of the eleven tables, identified by their SQL names.

class FamiliesTable : public vsql::Table<Family> {
  public:
    FamiliesTable() : Table(QStringLiteral("Family")) {}
};

class PersonsTable : public vsql::Table<Person> {
  public:
    PersonsTable() : Table(QStringLiteral("Person")) {}
};

class AidTypesTable : public vsql::Table<AidType> {
  public:
    // name and created_at together form the one column group passed for aid_types.
    AidTypesTable()
        : Table(QStringLiteral("aid_types"), {},
                {{QStringLiteral("name"), QStringLiteral("created_at")}}) {}
};

class AidDistributionTable : public vsql::Table<AidDistributionData> {
  public:
    AidDistributionTable()
        : Table(QStringLiteral("aid_distribution"), {},
                {{QStringLiteral("family_id"), QStringLiteral("aid_type_id"),
                  QStringLiteral("aid_date")}}) {}
};

class AidTargetsTable : public vsql::Table<AidTarget> {
  public:
    AidTargetsTable()
        : Table(QStringLiteral("AidTarget"), {},
                {{QStringLiteral("aid_type_id"), QStringLiteral("date"),
                  QStringLiteral("family_id")}}) {}
};

class DiseaseTypesTable : public vsql::Table<DiseaseType> {
  public:
    // code alone is listed, as the code tables have no id column.
    DiseaseTypesTable() : Table(QStringLiteral("disease_type"), {QStringLiteral("code")}) {}
};

class DisabilityTypesTable : public vsql::Table<DisabilityType> {
  public:
    DisabilityTypesTable() : Table(QStringLiteral("disability_type"), {QStringLiteral("code")}) {}
};

class WarInjuryTypesTable : public vsql::Table<WarInjuryType> {
  public:
    WarInjuryTypesTable() : Table(QStringLiteral("war_injury_type"), {QStringLiteral("code")}) {}
};

class PersonDiseasesTable : public vsql::Table<PersonDisease> {
  public:
    // Both columns are listed, since a link row has no other identifying column.
    PersonDiseasesTable()
        : Table(QStringLiteral("person_disease"),
                {QStringLiteral("person_id"), QStringLiteral("disease_code")}) {}
};

class PersonDisabilitiesTable : public vsql::Table<PersonDisability> {
  public:
    PersonDisabilitiesTable()
        : Table(QStringLiteral("person_disability"),
                {QStringLiteral("person_id"), QStringLiteral("disability_code")}) {}
};

class PersonWarInjuriesTable : public vsql::Table<PersonWarInjury> {
  public:
    PersonWarInjuriesTable()
        : Table(QStringLiteral("person_war_injury"),
                {QStringLiteral("person_id"), QStringLiteral("war_injury_code")}) {}
};
