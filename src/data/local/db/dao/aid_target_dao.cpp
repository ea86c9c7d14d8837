/*
 * Rewrites a distribution's scope, keyed by aid type and date, inside one database transaction. It
 * deletes the old AidTarget rows and keeps the given ids that exist in Family. It then adds the
 * families already marked received or paid for that distribution and inserts one row for each. The
 * date is clamped before any statement, so the delete, the lookup and the insert all use the same
 * key.
 */
#include "src/data/local/db/dao/aid_target_dao.h"

#include <QSet>

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/queries/id_list_json.h"

namespace {

// Keeps the first occurrence of each id: [4, 2, 4, 1] gives [4, 2, 1].
QVector<qint64> distinctInOrder(const QVector<qint64>& ids) {
    QVector<qint64> out;
    QSet<qint64> seen;
    out.reserve(ids.size());
    for (qint64 id : ids) {
        if (!seen.contains(id)) {
            seen.insert(id);
            out.append(id);
        }
    }
    return out;
}

}  // namespace

QString AidTargetDao::clampDate10(const QString& date) {
    const QString trimmed = date.trimmed();
    // Example: "  abcdefghijkl " is trimmed and then cut to "abcdefghij"; a shorter text is only
    // trimmed.
    return trimmed.size() >= 10 ? trimmed.left(10) : trimmed;
}

QFuture<int> AidTargetDao::setScope(qint64 aidTypeId, QString date, QVector<qint64> familyIds) {
    return db_.connection().transaction<int>([db = &db_, aidTypeId, date = clampDate10(date),
                                              familyIds = std::move(familyIds)](vsql::Session& s) {
        s.execute(QStringLiteral("DELETE FROM AidTarget WHERE aid_type_id = ? AND date = ?"),
                  {aidTypeId, date});
        // Plain SQL reports nothing by itself; without this a scope emptied here would
        // leave every scoped list showing the old families.
        if (s.connection().changes() > 0) {
            s.report(db->aidTargets().entityName(), vsql::UpdateKind::Delete);
        }
        // The early returns below come after the delete, so the old scope is still removed and
        // reported when nothing new is inserted.
        const QVector<qint64> ids = distinctInOrder(familyIds);
        if (ids.isEmpty()) {
            return 0;
        }
        const vsql::ResultSet existing = s.select(
            QStringLiteral("SELECT id FROM Family WHERE id IN (SELECT value FROM json_each(?))"),
            {idListJson(ids)});
        if (existing.isEmpty()) {
            return 0;
        }
        QVector<qint64> scope;
        QSet<qint64> inScope;
        scope.reserve(existing.size());
        for (const vsql::ResultRow& row : existing) {
            const qint64 id = row.value(QStringLiteral("id")).toInt();
            scope.append(id);
            inScope.insert(id);
        }
        // A family that already received or paid stays, so the list, its export and the
        // paid total keep speaking of the same families.
        const vsql::ResultSet marked = s.select(
            QStringLiteral("SELECT DISTINCT family_id FROM aid_distribution WHERE aid_type_id = ? "
                           "AND aid_date = ? AND (received = 1 OR paid_fee = 1) "
                           "ORDER BY family_id"),
            {aidTypeId, date});
        // Example: given [5, 3, 5, 9] where 9 has no Family row, and families 3 and 7 marked,
        // scope holds 5 and 3 in the query's order, then 7; three rows are inserted and 3 is
        // returned.
        for (const vsql::ResultRow& row : marked) {
            const qint64 id = row.value(QStringLiteral("family_id")).toInt();
            if (!inScope.contains(id)) {
                scope.append(id);
                inScope.insert(id);
            }
        }
        s.batch([&] {
            for (qint64 id : std::as_const(scope)) {
                s.insert(db->aidTargets(), AidTargetsCompanion::insert(aidTypeId, date, id));
            }
        });
        return static_cast<int>(scope.size());
    });
}
