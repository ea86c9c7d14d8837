/*
 * Wires the schema's create, upgrade and before-open steps into a lazily opening connection. It
 * hands out the two accessors on first request and resolves the default file path in the
 * application-data folder.
 */
#include "src/data/local/db/app_database.h"

#include <QDir>
#include <QStandardPaths>

#include "platform/async/failure.h"
#include "src/data/local/db/dao/aid_dao.h"
#include "src/data/local/db/dao/family_dao.h"
#include "src/data/local/db/schema.h"

AppDatabase::AppDatabase(std::function<QString()> resolvePath,
                         std::function<void(const QString&)> statementObserver) {
    vsql::DatabaseOptions options;
    // An empty function falls back to applicationDatabasePath, so the folder is only created when
    // the connection asks for the path.
    options.resolvePath = resolvePath ? std::move(resolvePath) : applicationDatabasePath;
    options.schemaVersion = kSchemaVersion;
    // These callbacks hold this and reach the table objects, so the destructor drops the
    // connection before the tables go.
    options.onCreate = [this](vsql::Session& s) {
        schema::create(s, *this);
    };
    options.onUpgrade = [this](vsql::Session& s, int from, int to) {
        schema::upgrade(s, *this, from, to);
    };
    options.beforeOpen = [](vsql::Session& s, const vsql::OpeningDetails&) {
        schema::beforeOpen(s);
    };
    options.updateRules = schema::updateRules();
    options.statementObserver = std::move(statementObserver);
    connection_ = std::make_unique<vsql::Database>(std::move(options));
}

AppDatabase::~AppDatabase() {
    // The worker may still run opening steps that reach the table objects: stop it first.
    connection_.reset();
}

FamilyDao& AppDatabase::familyDao() {
    // Created on the first call and kept for the object's lifetime, so every caller gets the same
    // instance.
    if (!familyDao_) {
        familyDao_ = std::make_unique<FamilyDao>(*this);
    }
    return *familyDao_;
}

AidDao& AppDatabase::aidDao() {
    if (!aidDao_) {
        aidDao_ = std::make_unique<AidDao>(*this);
    }
    return *aidDao_;
}

QVector<const vsql::TableInfo*> AppDatabase::allSchemaEntities() const {
    // These are pointers into this object's members; they stay valid only while this object lives.
    return {&families_,           &persons_,          &aidTypes_,
            &aidDistribution_,    &aidTargets_,       &diseaseTypes_,
            &disabilityTypes_,    &warInjuryTypes_,   &personDiseases_,
            &personDisabilities_, &personWarInjuries_};
}

QString applicationDatabasePath() {
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    // An empty location means Qt has no writable application-data folder on this platform.
    if (folder.isEmpty()) {
        throw vasync::Failure(QStringLiteral("Unable to get application support directory"));
    }
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(folder)) {
        throw vasync::Failure(
            QStringLiteral("Unable to create application support directory: %1").arg(folder));
    }
    return QDir(folder).filePath(QString::fromUtf8(AppDatabase::kFileName));
}

std::unique_ptr<AppDatabase> openConnection() {
    // The default arguments give the application file path and no statement observer.
    return std::make_unique<AppDatabase>();
}
