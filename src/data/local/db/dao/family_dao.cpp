/*
 * Reads all Family rows once, highest id first, mapped to Family records by the database's
 * families table object.
 */
#include "src/data/local/db/dao/family_dao.h"

#include "src/data/local/db/app_database.h"

QFuture<QVector<Family>> FamilyDao::getAllFamilies() {
    return db_.connection().run<QVector<Family>>([db = &db_](vsql::Session& s) {
        return db->families().mapAll(
            s.select(QStringLiteral("SELECT * FROM \"Family\" ORDER BY \"id\" DESC")));
    });
}
