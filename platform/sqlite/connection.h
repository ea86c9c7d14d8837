#pragma once

#include <QHash>
#include <QString>
#include <QVector>
#include <functional>
#include <memory>

#include "platform/sqlite/result_set.h"
#include "platform/sqlite/row_view.h"
#include "platform/sqlite/sql_value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vsql {

// A blocking SQLite connection, used only on its database's worker thread. Every value reaches
// the engine as a bound parameter; prepared statements are cached by their text.
class Connection {
  public:
    // How long a statement waits for another connection on the same file (another copy of the
    // program) to end its transaction before it fails as locked.
    static constexpr int kBusyTimeoutMs = 5000;

    // Opens (creating when missing) the file in read-write mode; throws SqliteError.
    static std::unique_ptr<Connection> open(const QString& path);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Runs one statement to its end, ignoring any rows.
    void execute(const QString& sql, const QVector<SqlValue>& args = {});
    ResultSet select(const QString& sql, const QVector<SqlValue>& args = {});
    // Steps the statement and hands each row to onRow as it comes, building no result set.
    // A throw from onRow ends the run and propagates; an engine error part-way through throws
    // SqliteError after the rows before it were handed out. While it runs, the same text
    // cannot be sent again (SqliteError SQLITE_MISUSE); other statements can.
    void forEachRow(const QString& sql, const QVector<SqlValue>& args,
                    const std::function<void(const RowView&)>& onRow);
    // Rows changed by the last INSERT, UPDATE or DELETE.
    int changes() const;
    // Rows changed by every INSERT, UPDATE or DELETE since the connection opened: unchanged
    // while the connection wrote nothing.
    qint64 totalChanges() const;
    qint64 lastInsertRowId() const;
    bool inTransaction() const;
    // The engine's PRAGMA data_version: changes when another connection on the file commits,
    // never for this connection's own writes. Like changes(), a look at the engine's state
    // that the observer does not see.
    qint64 dataVersion();

    // Seam for tests: sees the text of every statement sent, in order.
    void setObserver(std::function<void(const QString&)> observer) {
        observer_ = std::move(observer);
    }

    sqlite3* handle() const { return db_; }

    // Statement texts built by the layer, kept per (owner, key) so they are built once.
    const QString& cachedText(const void* owner, quint64 key,
                              const std::function<QString()>& build);

  private:
    explicit Connection(sqlite3* db) : db_(db) {}
    class Statement;
    sqlite3_stmt* prepare(const QString& sql);
    sqlite3_stmt* compiled(const QString& sql);
    void bind(sqlite3_stmt* stmt, const QVector<SqlValue>& args, const QString& sql);
    [[noreturn]] void fail(int rc, const QString& sql) const;

    sqlite3* db_;
    QHash<QString, sqlite3_stmt*> cache_;
    std::function<void(const QString&)> observer_;
    QHash<QPair<const void*, quint64>, QString> texts_;
};

}  // namespace vsql
