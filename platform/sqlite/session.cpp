/*
 * Writes companion rows as SQL built from a TableInfo's columns, and records each table a write
 * touched as a report for the live queries. A companion's values arrive per column, absent or
 * present; only the present ones become INSERT columns or SET items, bound in column order.
 * Inserts report whenever their statement ran. Updates and deletes report only when the connection
 * counted changed rows.
 */
#include "platform/sqlite/session.h"

namespace vsql {

void Session::check(const TableInfo& table, const CompanionValues& values, bool inserting,
                    const std::function<QString()>& describe) const {
    const QVector<IntegrityIssue> issues = table.validateIntegrity(values, inserting);
    // describe is called only here, when issues exist, so the companion's text is built only for a
    // failing write.
    if (!issues.isEmpty()) {
        throw InvalidDataError(describeIssues(describe(), issues));
    }
}

qint64 Session::insertValues(const TableInfo& table, const CompanionValues& values,
                             InsertMode mode) {
    const auto& cols = table.columns();
    // Bit i marks column i as present. With columns 0 and 2 present, the mask is 0b101 = 5.
    quint64 mask = 0;
    QVector<SqlValue> args;
    args.reserve(values.size());
    // Values beyond the table's column count are ignored.
    for (int i = 0; i < values.size() && i < cols.size(); ++i) {
        if (values[i]) {
            mask |= quint64(1) << i;
            args.append(*values[i]);
        }
    }
    // The statement text depends only on table, mask and mode. mask*4 leaves the low two bits for
    // the three modes, so mask 5 with InsertOrIgnore (1) gives the key 21.
    const QString& sql = connection_.cachedText(&table, mask * 4 + static_cast<int>(mode), [&] {
        QString verb = QStringLiteral("INSERT");
        if (mode == InsertMode::InsertOrIgnore) {
            verb = QStringLiteral("INSERT OR IGNORE");
        } else if (mode == InsertMode::InsertOrReplace) {
            verb = QStringLiteral("INSERT OR REPLACE");
        }
        QStringList names;
        QStringList marks;
        for (int i = 0; i < cols.size(); ++i) {
            if (mask & (quint64(1) << i)) {
                names << quoted(cols[i].name);
                marks << QStringLiteral("?");
            }
        }
        // A companion with nothing present still inserts one row, with every column taking its
        // default.
        if (names.isEmpty()) {
            return QStringLiteral("%1 INTO %2 DEFAULT VALUES")
                .arg(verb, quoted(table.entityName()));
        }
        return QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
            .arg(verb, quoted(table.entityName()), names.join(QLatin1String(", ")),
                 marks.join(QLatin1String(", ")));
    });
    connection_.execute(sql, args);
    // This is reported even when OR IGNORE skipped the row.
    report(table.entityName(), UpdateKind::Insert);
    return connection_.lastInsertRowId();
}

int Session::updateValues(const TableInfo& table, const CompanionValues& values,
                          const QString& where, const QVector<SqlValue>& whereArgs) {
    const auto& cols = table.columns();
    QStringList sets;
    QVector<SqlValue> args;
    for (int i = 0; i < values.size() && i < cols.size(); ++i) {
        if (values[i]) {
            sets << quoted(cols[i].name) + QLatin1String(" = ?");
            args.append(*values[i]);
        }
    }
    // With nothing to set, no statement runs and nothing is reported.
    if (sets.isEmpty()) {
        return 0;
    }
    QString sql = QStringLiteral("UPDATE %1 SET %2")
                      .arg(quoted(table.entityName()), sets.join(QLatin1String(", ")));
    if (!where.isEmpty()) {
        sql += QLatin1String(" WHERE ") + where;
    }
    // The SET placeholders come before the WHERE ones in the text, so the where arguments must
    // follow the values.
    args += whereArgs;
    connection_.execute(sql, args);
    const int changed = connection_.changes();
    if (changed > 0) {
        report(table.entityName(), UpdateKind::Update);
    }
    return changed;
}

int Session::deleteWhere(const TableInfo& table, const QString& where,
                         const QVector<SqlValue>& whereArgs) {
    QString sql = QLatin1String("DELETE FROM ") + quoted(table.entityName());
    // An empty where deletes every row of the table.
    if (!where.isEmpty()) {
        sql += QLatin1String(" WHERE ") + where;
    }
    connection_.execute(sql, whereArgs);
    const int changed = connection_.changes();
    if (changed > 0) {
        report(table.entityName(), UpdateKind::Delete);
    }
    return changed;
}

void Session::rollbackQuietly() {
    // With no open transaction there is nothing to roll back, and a ROLLBACK would fail.
    if (!connection_.inTransaction()) {
        return;
    }
    try {
        connection_.execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The engine already rolled back (some errors end the transaction themselves).
    }
}

}  // namespace vsql
