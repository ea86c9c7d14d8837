#pragma once

#include "platform/async/failure.h"

namespace vsql {

// An error reported by the SQLite engine (constraint, I/O, syntax, ...).
class SqliteError : public vasync::Failure {
  public:
    // What the engine's code means for whoever wrote or read.
    enum class Kind {
        DiskFull,          // no room left, or the system refused to let the file grow
        ReadOnly,          // the file or the connection cannot be written
        Busy,              // another connection holds the lock
        MissingReference,  // a foreign key points at a row that is not (or no longer) there
        Constraint,        // another constraint (unique, not null, check) refused the row
        Damaged,           // a damaged file, or not a database at all
        Other,
    };
    static Kind kindOfCode(int code);

    SqliteError(int code, QString message, QString sql = {})
        : Failure(std::move(message)), code_(code), sql_(std::move(sql)) {}
    int code() const { return code_; }
    int primaryCode() const { return code_ & 0xff; }
    Kind kind() const { return kindOfCode(code_); }
    const QString& sql() const { return sql_; }
    QString text() const override {
        return QStringLiteral("SqliteException(%1): %2").arg(code_).arg(message());
    }

  private:
    int code_;
    QString sql_;
};

// A result row that cannot be read into a record (a NOT NULL column without a value, or a
// value of the wrong form).
class MappingError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// A companion that fails the integrity check before a write.
class InvalidDataError : public vasync::Failure {
  public:
    using Failure::Failure;
};

// The database can no longer run statements (closed, or its opening failed for good).
class DatabaseClosedError : public vasync::Failure {
  public:
    using Failure::Failure;
};

}  // namespace vsql
