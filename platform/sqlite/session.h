#pragma once

#include <QString>
#include <QVector>

#include "platform/sqlite/connection.h"
#include "platform/sqlite/record.h"
#include "platform/sqlite/table_info.h"
#include "platform/sqlite/table_update.h"

namespace vsql {

enum class InsertMode { Insert, InsertOrIgnore, InsertOrReplace };

// What a unit of work sees on the database worker: the connection, the table-object writes
// that report what they touched, and transactions. Reports are handed to the live queries when
// the unit ends.
class Session {
  public:
    explicit Session(Connection& connection) : connection_(connection) {}

    Connection& connection() { return connection_; }

    // Plain SQL: sent as is with bound values, reports nothing.
    void execute(const QString& sql, const QVector<SqlValue>& args = {}) {
        connection_.execute(sql, args);
    }
    ResultSet select(const QString& sql, const QVector<SqlValue>& args = {}) {
        return connection_.select(sql, args);
    }
    void forEachRow(const QString& sql, const QVector<SqlValue>& args,
                    const std::function<void(const RowView&)>& onRow) {
        connection_.forEachRow(sql, args, onRow);
    }

    // Inserts a companion through its table object; returns the new row id. Reports an insert
    // whenever the statement ran, also when a conflict made it insert nothing.
    template <class C>
    qint64 insert(const TableInfo& table, const C& companion,
                  InsertMode mode = InsertMode::Insert) {
        const CompanionValues values = companionValues(companion);
        check(table, values, true, [&] { return recordText(companion); });
        return insertValues(table, values, mode);
    }

    // Updates the rows matching `where` (SQL with ? placeholders; empty: every row) with the
    // companion's present fields. Returns the rows changed; reports only when one changed.
    template <class C>
    int update(const TableInfo& table, const C& companion, const QString& where,
               const QVector<SqlValue>& whereArgs = {}) {
        const CompanionValues values = companionValues(companion);
        check(table, values, false, [&] { return recordText(companion); });
        return updateValues(table, values, where, whereArgs);
    }

    // Deletes the rows matching `where`; reports only when a row went.
    int deleteWhere(const TableInfo& table, const QString& where,
                    const QVector<SqlValue>& whereArgs = {});

    qint64 insertValues(const TableInfo& table, const CompanionValues& values, InsertMode mode);
    int updateValues(const TableInfo& table, const CompanionValues& values, const QString& where,
                     const QVector<SqlValue>& whereArgs);

    // For writes sent as SQL text that must still refresh the live queries.
    void report(const QString& table, UpdateKind kind) { updates_.insert({table, kind}); }
    const TableUpdates& updates() const { return updates_; }

    // Runs fn inside BEGIN IMMEDIATE ... COMMIT, rolling back when it throws. A transaction
    // inside a transaction joins it. Reports stay whether it commits or rolls back. The write
    // lock is taken at the start: a transaction that read first and only then wrote would fail
    // at once, without waiting, while another connection on the file is writing.
    template <class F>
    decltype(auto) transaction(F&& fn) {
        return inTransaction(std::forward<F>(fn), false);
    }

    // Like a transaction, but its writes are reported only once it has committed.
    template <class F>
    decltype(auto) batch(F&& fn) {
        return inTransaction(std::forward<F>(fn), true);
    }

  private:
    template <class F>
    decltype(auto) inTransaction(F&& fn, bool reportOnlyOnCommit) {
        if (connection_.inTransaction()) {
            return fn();
        }
        const TableUpdates before = updates_;
        connection_.execute(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                connection_.execute(QStringLiteral("COMMIT"));
            } else {
                auto result = fn();
                connection_.execute(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            rollbackQuietly();
            if (reportOnlyOnCommit) {
                updates_ = before;
            }
            throw;
        }
    }

    void rollbackQuietly();
    void check(const TableInfo& table, const CompanionValues& values, bool inserting,
               const std::function<QString()>& describe) const;

    Connection& connection_;
    TableUpdates updates_;
};

}  // namespace vsql
