/*
 * Reads and writes aid types through the database's connection. It offers a live list sorted by
 * name and an insert-or-find that runs as one transaction. Both capture the AppDatabase by
 * pointer, so it must outlive every stream and future they return.
 */
#include "src/data/local/db/dao/aid_dao.h"

#include "platform/sqlite/sqlite_error.h"
#include "src/data/local/db/app_database.h"

vasync::Stream<QVector<AidType>> AidDao::watchAllAidTypes() {
    return db_.connection().watch<QVector<AidType>>(
        {QStringLiteral("aid_types")}, [db = &db_](vsql::Session& s) {
            return db->aidTypes().mapAll(
                s.select(QStringLiteral("SELECT * FROM \"aid_types\" ORDER BY \"name\" ASC")));
        });
}

QFuture<qint64> AidDao::upsertAidType(AidTypesCompanion entry) {
    return db_.connection().transaction<qint64>([db = &db_, entry](vsql::Session& s) {
        // InsertOrIgnore turns a constraint conflict into a no-op and leaves changes() at 0.
        const qint64 rowid = s.insert(db->aidTypes(), entry, vsql::InsertMode::InsertOrIgnore);
        // After an ignored insert the last row id still names an earlier insert.
        if (s.connection().changes() > 0) {
            return rowid;
        }
        // Finds the earlier row by name and creation date. A field the entry lacks binds a default
        // SqlValue.
        const vsql::ResultSet existing = s.select(
            QStringLiteral("SELECT * FROM \"aid_types\" WHERE \"name\" = ? AND \"created_at\" = ?"),
            {entry.name.sql().value_or(vsql::SqlValue()),
             entry.createdAt.sql().value_or(vsql::SqlValue())});
        // Zero or several matches leave no single row to return, so the whole transaction fails.
        if (existing.size() != 1) {
            throw vasync::Failure(QStringLiteral("Aid type was neither inserted nor found: %1")
                                      .arg(entry.toString()));
        }
        const qint64 id = db->aidTypes().map(existing.first()).id;
        // Only the fee fields are copied, so the update leaves the name, creation date and payAid
        // as they are. A fee field the entry lacks stays unset here too.
        AidTypesCompanion fees;
        fees.hasFee = entry.hasFee;
        fees.feeAmount = entry.feeAmount;
        s.update(db->aidTypes(), fees, QStringLiteral("\"id\" = ?"), {id});
        return id;
    });
}
