/*
 * Builds the dashboard's live counters from one statement of three scalar subqueries. The
 * connection's watch re-runs it after writes to Family, Person or aid_distribution.
 */
#include "src/data/local/db/queries/dashboard_counts.h"

#include "src/data/local/db/app_database.h"

vasync::Stream<DashboardCounts> watchDashboardCounts(AppDatabase& db) {
    return db.connection().watch<DashboardCounts>(
        {QStringLiteral("Family"), QStringLiteral("Person"), QStringLiteral("aid_distribution")},
        [](vsql::Session& s) {
            const vsql::ResultSet rows = s.select(QStringLiteral(
                "SELECT (SELECT COUNT(*) FROM Family) AS families, (SELECT COUNT(*) FROM Person) "
                "AS persons, (SELECT COUNT(*) FROM aid_distribution) AS aids"));
            DashboardCounts counts;
            // An empty result leaves all three counters at their zero defaults.
            if (!rows.isEmpty()) {
                counts.families = rows.first().value(QStringLiteral("families")).toInt();
                counts.persons = rows.first().value(QStringLiteral("persons")).toInt();
                counts.aids = rows.first().value(QStringLiteral("aids")).toInt();
            }
            return counts;
        });
}
