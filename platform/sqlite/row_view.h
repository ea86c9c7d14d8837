#pragma once

#include <QString>
#include <optional>

#include "platform/sqlite/sql_value.h"

struct sqlite3_stmt;

namespace vsql {

// The row a statement stands on while Connection::forEachRow hands it out; valid only during
// that call. Reads convert as the same column of a selected ResultRow would, without building
// the row: a column past the end reads as NULL.
class RowView {
  public:
    explicit RowView(sqlite3_stmt* stmt);

    int size() const { return _count; }
    QString name(int column) const;
    SqlValue::Type type(int column) const;
    bool isNull(int column) const { return type(column) == SqlValue::Type::Null; }

    SqlValue value(int column) const;
    qint64 toInt(int column) const;
    bool toBool(int column) const;
    QString toText(int column) const;
    // None for NULL, else the text form.
    std::optional<QString> optionalText(int column) const;

  private:
    sqlite3_stmt* _stmt;
    int _count;
};

// The value of one column of the row a statement stands on.
SqlValue columnValue(sqlite3_stmt* stmt, int column);

}  // namespace vsql
