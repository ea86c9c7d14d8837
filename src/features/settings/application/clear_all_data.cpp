/*
 * Works out which register tables a full wipe empties, and deletes their rows. clearedTables reads
 * the database's table list from its end and drops the three health-code tables.
 * clearedRegisterTables reports those tables' entity names, and clearAllRegisterData deletes from
 * each of them, in the same order, inside one transaction.
 */
#include "src/features/settings/application/clear_all_data.h"

#include <QVector>
#include <algorithm>

#include "src/data/local/db/app_database.h"

namespace {

QVector<const vsql::TableInfo*> clearedTables(const AppDatabase& db) {
    const QVector<const vsql::TableInfo*> codeLists = {&db.diseaseTypes(), &db.disabilityTypes(),
                                                       &db.warInjuryTypes()};
    QVector<const vsql::TableInfo*> tables;
    const QVector<const vsql::TableInfo*> all = db.allTables();
    // Walking allTables from its end gives the children-first order the header promises, so no
    // parent row goes before the rows that point at it.
    for (auto it = all.rbegin(); it != all.rend(); ++it) {
        // Comparison is by address, so only these exact table objects of this database are kept
        // out.
        if (!codeLists.contains(*it)) {
            tables.append(*it);
        }
    }
    return tables;
}

}  // namespace

QStringList clearedRegisterTables(const AppDatabase& db) {
    QStringList names;
    for (const vsql::TableInfo* table : clearedTables(db)) {
        names.append(table->entityName());
    }
    return names;
}

QFuture<void> clearAllRegisterData(AppDatabase& db) {
    const QVector<const vsql::TableInfo*> tables = clearedTables(db);
    // The table list is captured by value, so the transaction body keeps it after this function
    // returns.
    return db.connection().transaction<void>([tables](vsql::Session& s) {
        for (const vsql::TableInfo* table : tables) {
            s.deleteWhere(*table, QString());
        }
    });
}
