#pragma once

#include <QFuture>
#include <QVector>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/sqlite/database.h"
#include "src/data/local/db/tables.h"

class FamilyDao;
class AidDao;

// The one database object of a run: the table objects, the two accessors, the schema version
// and the opening steps over one lazily opening connection.
class AppDatabase {
  public:
    static constexpr int kSchemaVersion = 1;
    static constexpr const char* kFileName = "korvane.sqlite";

    // `resolvePath` gives the file's path at the first statement (the default: the file in the
    // application-support folder).
    explicit AppDatabase(std::function<QString()> resolvePath = {},
                         std::function<void(const QString&)> statementObserver = {});
    ~AppDatabase();
    AppDatabase(const AppDatabase&) = delete;
    AppDatabase& operator=(const AppDatabase&) = delete;

    vsql::Database& connection() { return *connection_; }

    const FamiliesTable& families() const { return families_; }
    const PersonsTable& persons() const { return persons_; }
    const AidTypesTable& aidTypes() const { return aidTypes_; }
    const AidDistributionTable& aidDistribution() const { return aidDistribution_; }
    const AidTargetsTable& aidTargets() const { return aidTargets_; }
    const DiseaseTypesTable& diseaseTypes() const { return diseaseTypes_; }
    const DisabilityTypesTable& disabilityTypes() const { return disabilityTypes_; }
    const WarInjuryTypesTable& warInjuryTypes() const { return warInjuryTypes_; }
    const PersonDiseasesTable& personDiseases() const { return personDiseases_; }
    const PersonDisabilitiesTable& personDisabilities() const { return personDisabilities_; }
    const PersonWarInjuriesTable& personWarInjuries() const { return personWarInjuries_; }

    FamilyDao& familyDao();
    AidDao& aidDao();

    // The eleven tables in declaration order: parents before the tables that refer to them.
    QVector<const vsql::TableInfo*> allSchemaEntities() const;
    QVector<const vsql::TableInfo*> allTables() const { return allSchemaEntities(); }

    // Another copy of the program on the same file commits unseen: looks whether one has and
    // then re-runs every live query (see vsql::Database::checkForOutsideChanges).
    QFuture<bool> checkForOutsideChanges() { return connection_->checkForOutsideChanges(); }

    QFuture<void> close() { return connection_->close(); }

  private:
    FamiliesTable families_;
    PersonsTable persons_;
    AidTypesTable aidTypes_;
    AidDistributionTable aidDistribution_;
    AidTargetsTable aidTargets_;
    DiseaseTypesTable diseaseTypes_;
    DisabilityTypesTable disabilityTypes_;
    WarInjuryTypesTable warInjuryTypes_;
    PersonDiseasesTable personDiseases_;
    PersonDisabilitiesTable personDisabilities_;
    PersonWarInjuriesTable personWarInjuries_;
    std::unique_ptr<FamilyDao> familyDao_;
    std::unique_ptr<AidDao> aidDao_;
    std::unique_ptr<vsql::Database> connection_;
};

// The path of "korvane.sqlite" in the application-support folder, creating the folder; throws
// when no folder can be had.
QString applicationDatabasePath();

// A new, not yet opened database over the application's file.
std::unique_ptr<AppDatabase> openConnection();
