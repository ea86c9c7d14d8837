/*
 * Keeps two per-family aid marks, received and fee paid, in aid_distribution rows keyed by family,
 * aid type and a date cut by _date10. A single mark inserts the row if it is missing, then updates
 * one column. Bulk marks run in one transaction of per-family insert and conditional update; they
 * commit the families done before any failure and report each change kind once.
 * watchScopedFamilies lists the families an aid round covers with their marks, reusing unchanged
 * records from its previous run. watchPaidCountInScope counts paid rows.
 */
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"

#include <exception>
#include <functional>

#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/dao/aid_target_dao.h"

namespace {

// Starts the row unpaid and not received. When the insert is ignored, the existing row keeps its
// marks.
void insertMarkRow(vsql::Session& s, const AppDatabase& db, const QString& date, qint64 aidTypeId,
                   qint64 familyId) {
    s.insert(db.aidDistribution(),
             AidDistributionCompanion::insert(familyId, aidTypeId, date, false, false),
             vsql::InsertMode::InsertOrIgnore);
}

// The eight placeholders take aid type then date four times: for the join, the EXISTS, the IN list
// and the NOT EXISTS. When any target row names this type and date, only those families pass; when
// none does, every family passes. The filter's condition is ANDed on. Families without an
// aid_distribution row read 0 for both marks.
QString scopedFamiliesSql(AidScopeFilter filter) {
    return QStringLiteral(
               "SELECT\n"
               "  f.*,\n"
               "  COALESCE(ad.received, 0) AS _received,\n"
               "  COALESCE(ad.paid_fee, 0) AS _paid\n"
               "FROM Family f\n"
               "LEFT JOIN aid_distribution ad\n"
               "  ON ad.family_id = f.id\n"
               " AND ad.aid_type_id = ?\n"
               " AND ad.aid_date = ?\n"
               "WHERE (\n"
               "  (\n"
               "    EXISTS (SELECT 1 FROM AidTarget t WHERE t.aid_type_id = ? AND t.date = ?)\n"
               "    AND f.id IN (SELECT family_id FROM AidTarget WHERE aid_type_id = ? AND date "
               "= ?)\n"
               "  )\n"
               "  OR NOT EXISTS (SELECT 1 FROM AidTarget t2 WHERE t2.aid_type_id = ? AND "
               "t2.date = ?)\n"
               ")\n"
               "AND ") +
           aidScopeFilterCondition(filter) +
           QLatin1String("\nORDER BY f.head_name COLLATE NOCASE ASC\n");
}

// A re-run after a mark lists the same families: each one unchanged since the last run is
// handed out as the record sent then, so the texts stay shared with the list the screen holds.
// The screen compares them by their storage, and nothing of the old list is freed.
class SameFamilies {
  public:
    explicit SameFamilies(const QVector<ScopedFamilyAidStatus>& last) : _last(last) {}

    // First tries the same position, which costs nothing when the order is unchanged. The id index
    // is built only on the first miss. Example: last run [id 5, id 7], this run row 0 has id 7.
    // Position 0 holds 5, so the index {5→0, 7→1} is built, and if the records are equal,
    // last[1]'s record comes back.
    const Family& reuse(qsizetype at, const Family& fresh) const {
        if (at < _last.size() && _last[at].family.id == fresh.id) {
            // Same id but different contents: the new record wins.
            return _last[at].family == fresh ? _last[at].family : fresh;
        }
        // An empty previous list never builds the index, so every lookup falls through to fresh.
        if (_byId.isEmpty() && !_last.isEmpty()) {
            _byId.reserve(_last.size());
            for (qsizetype i = 0; i < _last.size(); ++i) {
                _byId.insert(_last[i].family.id, i);
            }
        }
        const auto it = _byId.constFind(fresh.id);
        if (it != _byId.constEnd() && _last[*it].family == fresh) {
            return _last[*it].family;
        }
        return fresh;
    }

  private:
    const QVector<ScopedFamilyAidStatus>& _last;
    mutable QHash<qint64, qsizetype> _byId;
};

struct MarkState {
    bool received = false;
    bool paid = false;
};

// No row means neither mark, which matches the query's COALESCE to 0.
MarkState markStateOf(vsql::Session& s, const QString& date, qint64 aidTypeId, qint64 familyId) {
    const vsql::ResultSet rows =
        s.select(QStringLiteral("SELECT received, paid_fee FROM aid_distribution\n"
                                "WHERE aid_type_id = ? AND aid_date = ? AND family_id = ?"),
                 {aidTypeId, date, familyId});
    if (rows.isEmpty()) {
        return {};
    }
    return {rows.first().value(QStringLiteral("received")).toInt() == 1,
            rows.first().value(QStringLiteral("paid_fee")).toInt() == 1};
}

// received picks the column and value is written into it; the other column is left untouched.
// Example: markPaid with false clears paid_fee and leaves received as it was.
void writeMark(vsql::Session& s, const AppDatabase& db, const QString& date, qint64 aidTypeId,
               qint64 familyId, bool received, bool value) {
    insertMarkRow(s, db, date, aidTypeId, familyId);
    AidDistributionCompanion change;
    if (received) {
        change.received = value;
    } else {
        change.paidFee = value;
    }
    s.update(db.aidDistribution(), change,
             QStringLiteral("aid_type_id = ? AND aid_date = ? AND family_id = ?"),
             {aidTypeId, date, familyId});
}

// One family's mark inside a bulk unit: its row made when `insertRow`, then the mark set where
// `condition` (on the row as stored) holds. True when the family was marked. When the update
// fails after a new row went in, that row goes again, so the family stays as it was. The two
// texts are fixed for the whole unit, so every family reuses the same two prepared statements.
struct BulkMark {
    QString insertSql;
    QString updateSql;
    bool insertRow = false;
};

// The insert binds family, type, date, while the update binds type, date, family; markOne passes
// them in matching order. With the condition "received = 0", the update ends in "AND family_id = ?
// AND received = 0", so a family already received is not counted again.
BulkMark bulkMarkStatements(bool received, bool insertRow, const QString& condition) {
    return {
        QStringLiteral("INSERT OR IGNORE INTO \"aid_distribution\" (\"family_id\", "
                       "\"aid_type_id\", \"aid_date\", \"paid_fee\", \"received\") "
                       "VALUES (?, ?, ?, 0, 0)"),
        QStringLiteral("UPDATE \"aid_distribution\" SET ") +
            (received ? QStringLiteral("\"received\" = 1") : QStringLiteral("\"paid_fee\" = 1")) +
            QStringLiteral(" WHERE aid_type_id = ? AND aid_date = ? AND family_id = ? AND ") +
            condition,
        insertRow};
}

bool markOne(vsql::Connection& c, const BulkMark& mark, const vsql::SqlValue& date,
             qint64 aidTypeId, qint64 familyId, bool& inserted) {
    qint64 newRow = 0;
    // inserted turns true on every attempt, even an ignored one, so the Insert report follows any
    // unit that tried an insert.
    if (mark.insertRow) {
        c.execute(mark.insertSql, {familyId, aidTypeId, date});
        inserted = true;
        // After an ignored insert, lastInsertRowId still names an older row, so only a real change
        // records a row to remove.
        newRow = c.changes() > 0 ? c.lastInsertRowId() : 0;
    }
    try {
        c.execute(mark.updateSql, {aidTypeId, date, familyId});
        // A family counts only when the condition held and the update changed its row.
        return c.changes() > 0;
    } catch (...) {
        // Only a row this call added is removed; a row that was already there is kept.
        if (newRow != 0) {
            c.execute(QStringLiteral("DELETE FROM aid_distribution WHERE id = ?"), {newRow});
        }
        throw;
    }
}

// The families in the given order, in one transaction; at a failure the families before it are
// committed and the failure is raised afterwards. The table is reported once for the unit.
int markEach(vsql::Session& s, const AppDatabase& db, const QString& date, qint64 aidTypeId,
             const QVector<qint64>& familyIds, bool received, bool insertRow,
             const QString& condition) {
    const BulkMark mark = bulkMarkStatements(received, insertRow, condition);
    const vsql::SqlValue day(date);
    const QString table = db.aidDistribution().entityName();
    // The failure is held outside the transaction, so the lambda can return normally and commit
    // the families marked before it.
    std::exception_ptr failure;
    const int marked = s.transaction([&] {
        int count = 0;
        bool inserted = false;
        for (qint64 familyId : familyIds) {
            try {
                count += markOne(s.connection(), mark, day, aidTypeId, familyId, inserted) ? 1 : 0;
            } catch (...) {
                failure = std::current_exception();
                break;
            }
        }
        if (inserted) {
            s.report(table, vsql::UpdateKind::Insert);
        }
        // When no family's condition held, no Update report is sent.
        if (count > 0) {
            s.report(table, vsql::UpdateKind::Update);
        }
        return count;
    });
    // Rethrown only after the commit, so the caller sees the failure while the earlier marks stay.
    if (failure) {
        std::rethrow_exception(failure);
    }
    return marked;
}

}  // namespace

QFuture<int> AidDistributionScopeDao::markReceivedForAll(QString date, qint64 aidTypeId,
                                                         QVector<qint64> familyIds,
                                                         bool requirePaid) {
    // The count leaves out families already received and, with requirePaid, families without a
    // paid row.
    return _db.connection().run<int>([db = &_db, date = _date10(date), aidTypeId,
                                      familyIds = std::move(familyIds),
                                      requirePaid](vsql::Session& s) {
        // A fee that must be paid first means the row exists already: nothing to insert.
        return markEach(s, *db, date, aidTypeId, familyIds, true, !requirePaid,
                        requirePaid ? QStringLiteral("received = 0 AND paid_fee = 1")
                                    : QStringLiteral("received = 0"));
    });
}

QFuture<int> AidDistributionScopeDao::markPaidForAll(QString date, qint64 aidTypeId,
                                                     QVector<qint64> familyIds) {
    return _db.connection().run<int>([db = &_db, date = _date10(date), aidTypeId,
                                      familyIds = std::move(familyIds)](vsql::Session& s) {
        // Always inserts first, so a family with no row gets one and is marked paid. Families
        // already paid are not counted.
        return markEach(s, *db, date, aidTypeId, familyIds, false, true,
                        QStringLiteral("paid_fee = 0"));
    });
}

QFuture<bool> AidDistributionScopeDao::cancelPaymentUnlessReceived(QString date, qint64 aidTypeId,
                                                                   qint64 familyId) {
    return _db.connection().run<bool>(
        [db = &_db, date = _date10(date), aidTypeId, familyId](vsql::Session& s) {
            // The check and the write share one transaction, so the received state read is the one
            // the write acts on.
            return s.transaction([&] {
                if (markStateOf(s, date, aidTypeId, familyId).received) {
                    return false;
                }
                // Also creates the row, unpaid, when none existed.
                writeMark(s, *db, date, aidTypeId, familyId, false, false);
                return true;
            });
        });
}

// Every public method passes its date through here, so stored rows and queries use the same
// clamped form.
QString AidDistributionScopeDao::_date10(const QString& date) {
    return AidTargetDao::clampDate10(date);
}

QFuture<void> AidDistributionScopeDao::ensureRowExists(QString date, qint64 aidTypeId,
                                                       qint64 familyId) {
    return _db.connection().run<void>(
        [db = &_db, date = _date10(date), aidTypeId, familyId](vsql::Session& s) {
            // No update follows, so an existing row's marks are unchanged.
            insertMarkRow(s, *db, date, aidTypeId, familyId);
        });
}

QFuture<void> AidDistributionScopeDao::markReceived(QString date, qint64 aidTypeId, qint64 familyId,
                                                    bool value) {
    return _mark(std::move(date), aidTypeId, familyId, true, value);
}

QFuture<void> AidDistributionScopeDao::markPaid(QString date, qint64 aidTypeId, qint64 familyId,
                                                bool value) {
    return _mark(std::move(date), aidTypeId, familyId, false, value);
}

// Two statements one after the other, deliberately outside a transaction; one unit of work
// keeps anything else from running between them.
QFuture<void> AidDistributionScopeDao::_mark(QString date, qint64 aidTypeId, qint64 familyId,
                                             bool received, bool value) {
    return _db.connection().run<void>(
        [db = &_db, date = _date10(date), aidTypeId, familyId, received, value](vsql::Session& s) {
            writeMark(s, *db, date, aidTypeId, familyId, received, value);
        });
}

vasync::Stream<QVector<ScopedFamilyAidStatus>> AidDistributionScopeDao::watchScopedFamilies(
    QString date, qint64 aidTypeId, AidScopeFilter filter) {
    const QString day = _date10(date);
    // Aid type and date four times, in the order scopedFamiliesSql expects.
    const QVector<vsql::SqlValue> args = {aidTypeId, day, aidTypeId, day,
                                          aidTypeId, day, aidTypeId, day};
    return _db.connection().watch<QVector<ScopedFamilyAidStatus>>(
        {QStringLiteral("AidTarget"), QStringLiteral("Family"), QStringLiteral("aid_distribution")},
        [db = &_db, sql = scopedFamiliesSql(filter), args,
         last = std::make_shared<QVector<ScopedFamilyAidStatus>>()](vsql::Session& s) {
            const vsql::ResultSet rows = s.select(sql, args);
            const QVector<Family> families = db->families().mapAll(rows);
            QVector<ScopedFamilyAidStatus> list;
            list.reserve(rows.size());
            const SameFamilies same(*last);
            // families is mapped from the same rows, so index i names the same family in both.
            for (int i = 0; i < rows.size(); ++i) {
                list.append({same.reuse(i, families[i]),
                             rows[i].value(QStringLiteral("_received")).toInt() == 1,
                             rows[i].value(QStringLiteral("_paid")).toInt() == 1});
            }
            *last = list;
            return list;
        });
}

vasync::Stream<qint64> AidDistributionScopeDao::watchPaidCountInScope(QString date,
                                                                      qint64 aidTypeId) {
    // Watches only aid_distribution. The count covers every paid row for this type and date,
    // whether or not the family is in the targeted scope.
    return _db.connection().watch<qint64>(
        {QStringLiteral("aid_distribution")},
        [args = QVector<vsql::SqlValue>{aidTypeId, _date10(date)}](vsql::Session& s) {
            return s
                .select(QStringLiteral("SELECT COUNT(*) AS c\n"
                                       "FROM aid_distribution\n"
                                       "WHERE aid_type_id = ? AND aid_date = ? AND paid_fee = 1\n"),
                        args)
                .first()
                .value(QStringLiteral("c"))
                .toInt();
        });
}
