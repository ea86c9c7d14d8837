/*
 * Keeps a live count of Family and Person rows with one statement of two scalar subqueries. The
 * connection's watch re-runs it after writes to either table.
 */
#include "src/data/local/db/queries/home_counters.h"

#include "src/data/local/db/app_database.h"

vasync::Stream<HomeCounters> watchHomeCounters(AppDatabase& db) {
    return db.connection().watch<HomeCounters>(
        {QStringLiteral("Family"), QStringLiteral("Person")}, [](vsql::Session& s) {
            const vsql::ResultSet rows = s.select(QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM Family) AS familyCount, (SELECT COUNT(*) FROM "
                "Person) AS personCount"));
            HomeCounters counters;
            // An empty result leaves both counts at zero.
            if (!rows.isEmpty()) {
                counters.familyCount = rows.first().value(QStringLiteral("familyCount")).toInt();
                counters.personCount = rows.first().value(QStringLiteral("personCount")).toInt();
            }
            return counters;
        });
}
