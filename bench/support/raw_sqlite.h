#pragma once

// The reference side of the database benchmarks: the application's schema in a scratch file, and
// the plain sqlite3 C API over it, with no layer of the application in between. A failing call
// throws, so that a reference that did nothing never passes for a fast one.
#include <sqlite3.h>
#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>

#include "src/data/local/db/app_database.h"

namespace benchsupport {

[[noreturn]] inline void throwSqliteError(sqlite3* db, const char* what) {
    throw std::runtime_error(std::string(what) + ": " +
                             (db ? sqlite3_errmsg(db) : "out of memory"));
}

// A database file with the application's tables and nothing else, in a folder of its own that
// goes with it. The tables are made by the application's own opening steps, then its connection
// is closed.
class SchemaFile {
  public:
    SchemaFile() : path_(dir_.filePath(QStringLiteral("bench.sqlite"))) {
        AppDatabase db([path = path_] { return path; });
        db.connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
        db.close().waitForFinished();
    }

    const QString& path() const { return path_; }

  private:
    QTemporaryDir dir_;
    QString path_;
};

// One prepared statement, finalized with the object.
class RawStatement {
  public:
    RawStatement(sqlite3* db, QByteArrayView sql) : db_(db) {
        if (sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &stmt_, nullptr) !=
            SQLITE_OK) {
            throwSqliteError(db, "prepare");
        }
    }
    RawStatement(RawStatement&& other) noexcept
        : db_(other.db_), stmt_(std::exchange(other.stmt_, nullptr)) {}
    RawStatement(const RawStatement&) = delete;
    RawStatement& operator=(const RawStatement&) = delete;
    RawStatement& operator=(RawStatement&&) = delete;
    ~RawStatement() { sqlite3_finalize(stmt_); }

    // Bound without a copy: the bytes must stay until the statement is stepped.
    void bindUtf8(int index, const QByteArray& utf8) {
        check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_STATIC));
    }
    // Bound as a copy of its UTF-8 form.
    void bindText(int index, const QString& text) {
        const QByteArray utf8 = text.toUtf8();
        check(sqlite3_bind_text(stmt_, index, utf8.constData(), static_cast<int>(utf8.size()),
                                SQLITE_TRANSIENT));
    }
    // NULL for a missing or empty text.
    void bindOptionalText(int index, const std::optional<QString>& text) {
        if (text && !text->isEmpty()) {
            bindText(index, *text);
        } else {
            bindNull(index);
        }
    }
    void bindInteger(int index, qint64 value) { check(sqlite3_bind_int64(stmt_, index, value)); }
    void bindNull(int index) { check(sqlite3_bind_null(stmt_, index)); }

    // True while it yields a row, false once done.
    bool step() {
        const int status = sqlite3_step(stmt_);
        if (status == SQLITE_ROW) {
            return true;
        }
        if (status != SQLITE_DONE) {
            throwSqliteError(db_, "step");
        }
        return false;
    }
    void reset() { sqlite3_reset(stmt_); }
    // A statement that yields no rows: stepped once, then reset for the next values.
    void run() {
        step();
        reset();
    }

    int columnCount() const { return sqlite3_column_count(stmt_); }
    int columnType(int column) const { return sqlite3_column_type(stmt_, column); }
    qint64 columnInteger(int column) const { return sqlite3_column_int64(stmt_, column); }
    const unsigned char* columnText(int column) const { return sqlite3_column_text(stmt_, column); }
    int columnBytes(int column) const { return sqlite3_column_bytes(stmt_, column); }

  private:
    void check(int status) const {
        if (status != SQLITE_OK) {
            throwSqliteError(db_, "bind");
        }
    }

    sqlite3* db_;
    sqlite3_stmt* stmt_ = nullptr;
};

// One connection to a database file, closed with the object (after its statements).
class RawSqlite {
  public:
    explicit RawSqlite(const QString& path,
                       int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db_, flags, nullptr) != SQLITE_OK) {
            const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            throw std::runtime_error("open: " + message);
        }
    }
    RawSqlite(const RawSqlite&) = delete;
    RawSqlite& operator=(const RawSqlite&) = delete;
    ~RawSqlite() { sqlite3_close(db_); }

    void exec(const char* sql) {
        if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throwSqliteError(db_, sql);
        }
    }
    RawStatement prepare(QByteArrayView sql) { return RawStatement(db_, sql); }
    qint64 lastInsertRowid() const { return sqlite3_last_insert_rowid(db_); }

  private:
    sqlite3* db_ = nullptr;
};

}  // namespace benchsupport
