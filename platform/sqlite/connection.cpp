/*
 * Wraps one SQLite connection. Statements are compiled once per text and kept in a cache for the
 * connection's life. Each run goes through prepare, which calls the observer and then the cache,
 * then bind, then step. A Statement guard resets the cached statement and clears its bindings when
 * the run ends, so the next run of the same text starts clean even after a throw. Engine failures
 * become SqliteError with the extended code, the message and the statement text; the destructor
 * finalizes the cache and closes the database.
 */
#include "platform/sqlite/connection.h"

#include <sqlite3.h>

#include "platform/sqlite/sqlite_error.h"

namespace vsql {

// Resets a cached statement when a run ends, also on failure.
class Connection::Statement {
  public:
    explicit Statement(sqlite3_stmt* s) : s_(s) {}
    // Runs on every exit path, including throws from bind, step or onRow. Clearing the bindings
    // drops the pointers to text and blobs that were bound without copying.
    ~Statement() {
        sqlite3_reset(s_);
        sqlite3_clear_bindings(s_);
    }
    sqlite3_stmt* get() const { return s_; }

  private:
    sqlite3_stmt* s_;
};

std::unique_ptr<Connection> Connection::open(const QString& path) {
    sqlite3* db = nullptr;
    const QByteArray utf8 = path.toUtf8();
    // SQLITE_OPEN_NOMUTEX opens the connection in multi-thread mode, so it must not be used from
    // two threads at once.
    const int rc =
        sqlite3_open_v2(utf8.constData(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still return a handle, and its message is preferred. Only when no
        // handle was allocated is the generic text for rc used.
        const QString message =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        const int code = db ? sqlite3_extended_errcode(db) : rc;
        sqlite3_close_v2(db);
        throw SqliteError(code, message);
    }
    // With extended result codes on, sqlite3_extended_errcode reports the specific variant, such
    // as a particular I/O error, rather than only the primary code.
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    return std::unique_ptr<Connection>(new Connection(db));
}

Connection::~Connection() {
    for (sqlite3_stmt* s : std::as_const(cache_)) {
        sqlite3_finalize(s);
    }
    sqlite3_close_v2(db_);
}

void Connection::fail(int rc, const QString& sql) const {
    // The thrown code and message are read from the connection; rc itself is not used.
    Q_UNUSED(rc);
    throw SqliteError(sqlite3_extended_errcode(db_), QString::fromUtf8(sqlite3_errmsg(db_)), sql);
}

sqlite3_stmt* Connection::prepare(const QString& sql) {
    // The observer sees every text passed to prepare, whether cached or not.
    if (observer_) {
        observer_(sql);
    }
    return compiled(sql);
}

sqlite3_stmt* Connection::compiled(const QString& sql) {
    if (sqlite3_stmt* cached = cache_.value(sql)) {
        // Resetting it here would cut short the row loop that is stepping it.
        if (sqlite3_stmt_busy(cached)) {
            throw SqliteError(SQLITE_MISUSE,
                              QStringLiteral("The statement is still handing out its rows"), sql);
        }
        return cached;
    }
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    const char* tail = nullptr;
    // SQLITE_PREPARE_PERSISTENT tells the engine the statement is kept for a long time, which
    // matches the cache.
    const int rc = sqlite3_prepare_v3(db_, utf8.constData(), static_cast<int>(utf8.size()),
                                      SQLITE_PREPARE_PERSISTENT, &stmt, &tail);
    if (rc != SQLITE_OK) {
        fail(rc, sql);
    }
    // The engine reports success with no statement for text that holds only blanks or a comment.
    if (!stmt) {  // only blanks or a comment
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("Empty statement"), sql);
    }
    // The engine compiles the first statement only: whatever follows would be dropped unseen.
    sqlite3_stmt* next = nullptr;
    // Compiles whatever follows the first statement. A trailing blank or comment yields success
    // with no statement, so "SELECT 1; -- note" passes. "SELECT 1; SELECT 2", or a tail that fails
    // to compile, counts as more.
    const int nextRc = sqlite3_prepare_v3(db_, tail, -1, 0, &next, nullptr);
    const bool more = nextRc != SQLITE_OK || next;
    sqlite3_finalize(next);
    if (more) {
        sqlite3_finalize(stmt);
        throw SqliteError(SQLITE_MISUSE, QStringLiteral("The text holds more than one statement"),
                          sql);
    }
    cache_.insert(sql, stmt);
    return stmt;
}

void Connection::bind(sqlite3_stmt* stmt, const QVector<SqlValue>& args, const QString& sql) {
    // The engine's count is the largest parameter index, so a statement using only "?2" expects
    // two arguments. A mismatch throws before anything is bound.
    const int expected = sqlite3_bind_parameter_count(stmt);
    if (expected != args.size()) {
        throw SqliteError(SQLITE_RANGE,
                          QStringLiteral("Statement takes %1 parameters, %2 given")
                              .arg(expected)
                              .arg(args.size()),
                          sql);
    }
    for (int i = 0; i < args.size(); ++i) {
        const SqlValue& v = args[i];
        int rc = SQLITE_OK;
        switch (v.type()) {
            case SqlValue::Type::Null:
                // Engine parameters are 1-based, so args[i] binds to index i + 1.
                rc = sqlite3_bind_null(stmt, i + 1);
                break;
            case SqlValue::Type::Integer:
                rc = sqlite3_bind_int64(stmt, i + 1, v.toInt());
                break;
            case SqlValue::Type::Real:
                rc = sqlite3_bind_double(stmt, i + 1, v.toReal());
                break;
            case SqlValue::Type::Text: {
                const QString* t = v.text();
                // SQLITE_STATIC binds the QString's own buffer without copying, so args must
                // outlive the run. The length is in bytes: "abc" binds 6.
                rc = sqlite3_bind_text16(stmt, i + 1, t->utf16(),
                                         static_cast<int>(t->size() * sizeof(char16_t)),
                                         SQLITE_STATIC);
                break;
            }
            case SqlValue::Type::Blob: {
                const QByteArray* b = v.blob();
                rc = sqlite3_bind_blob(stmt, i + 1, b->constData(), static_cast<int>(b->size()),
                                       SQLITE_STATIC);
                break;
            }
        }
        if (rc != SQLITE_OK) {
            fail(rc, sql);
        }
    }
}

void Connection::execute(const QString& sql, const QVector<SqlValue>& args) {
    Statement stmt(prepare(sql));
    bind(stmt.get(), args, sql);
    int rc;
    // Steps past any rows to reach SQLITE_DONE or an error.
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        fail(rc, sql);
    }
}

ResultSet Connection::select(const QString& sql, const QVector<SqlValue>& args) {
    Statement stmt(prepare(sql));
    bind(stmt.get(), args, sql);
    // Column names are read once and shared by every row through one ResultColumns.
    const int count = sqlite3_column_count(stmt.get());
    QStringList names;
    names.reserve(count);
    for (int i = 0; i < count; ++i) {
        names << QString::fromUtf8(sqlite3_column_name(stmt.get(), i));
    }
    auto columns = std::make_shared<const ResultColumns>(std::move(names));
    ResultSet rows;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        QVector<SqlValue> values;
        values.reserve(count);
        for (int i = 0; i < count; ++i) {
            values.append(columnValue(stmt.get(), i));
        }
        rows.append(ResultRow(columns, std::move(values)));
    }
    if (rc != SQLITE_DONE) {
        fail(rc, sql);
    }
    return rows;
}

void Connection::forEachRow(const QString& sql, const QVector<SqlValue>& args,
                            const std::function<void(const RowView&)>& onRow) {
    Statement stmt(prepare(sql));
    bind(stmt.get(), args, sql);
    // One RowView, built once from the statement, is handed to onRow for every row.
    const RowView row(stmt.get());
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        onRow(row);
    }
    if (rc != SQLITE_DONE) {
        fail(rc, sql);
    }
}

const QString& Connection::cachedText(const void* owner, quint64 key,
                                      const std::function<QString()>& build) {
    auto it = texts_.find({owner, key});
    // build runs only the first time a given (owner, key) pair is asked for.
    if (it == texts_.end()) {
        it = texts_.insert({owner, key}, build());
    }
    return it.value();
}

int Connection::changes() const {
    return sqlite3_changes(db_);
}

qint64 Connection::totalChanges() const {
    return sqlite3_total_changes64(db_);
}

qint64 Connection::lastInsertRowId() const {
    return sqlite3_last_insert_rowid(db_);
}

bool Connection::inTransaction() const {
    // Autocommit is off only inside an explicit transaction.
    return sqlite3_get_autocommit(db_) == 0;
}

qint64 Connection::dataVersion() {
    const QString sql = QStringLiteral("PRAGMA data_version");
    Statement stmt(compiled(sql));
    const int rc = sqlite3_step(stmt.get());
    if (rc != SQLITE_ROW) {
        fail(rc, sql);
    }
    return sqlite3_column_int64(stmt.get(), 0);
}

}  // namespace vsql
