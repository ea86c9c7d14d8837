/*
 * Reads the current row of a prepared SQLite statement into SqlValue and Qt types. columnValue
 * converts one column by its storage type; RowView caches the column count and answers every
 * out-of-range column as NULL or empty. The typed readers fetch directly from SQLite when the
 * column already holds the wanted type and otherwise convert through a SqlValue.
 */
#include "platform/sqlite/row_view.h"

#include <sqlite3.h>

namespace vsql {

namespace {

// The length comes from sqlite3_column_bytes, called after sqlite3_column_text as SQLite requires,
// so text is not cut at an embedded zero byte.
QString utf8Text(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(stmt, column));
}

}  // namespace

SqlValue columnValue(sqlite3_stmt* stmt, int column) {
    switch (sqlite3_column_type(stmt, column)) {
        case SQLITE_INTEGER:
            return SqlValue(static_cast<qint64>(sqlite3_column_int64(stmt, column)));
        case SQLITE_FLOAT:
            return SqlValue(sqlite3_column_double(stmt, column));
        case SQLITE_TEXT:
            return SqlValue(utf8Text(stmt, column));
        case SQLITE_BLOB: {
            const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt, column));
            return SqlValue(QByteArray(data, sqlite3_column_bytes(stmt, column)));
        }
        // SQLITE_NULL and any other type code become a null SqlValue.
        default:
            return SqlValue();
    }
}

// The count is read once, when the view is made, and bounds every column check below.
RowView::RowView(sqlite3_stmt* stmt) : _stmt(stmt), _count(sqlite3_column_count(stmt)) {}

QString RowView::name(int column) const {
    if (column < 0 || column >= _count) {
        return {};
    }
    return QString::fromUtf8(sqlite3_column_name(_stmt, column));
}

SqlValue::Type RowView::type(int column) const {
    if (column < 0 || column >= _count) {
        return SqlValue::Type::Null;
    }
    switch (sqlite3_column_type(_stmt, column)) {
        case SQLITE_INTEGER:
            return SqlValue::Type::Integer;
        case SQLITE_FLOAT:
            return SqlValue::Type::Real;
        case SQLITE_TEXT:
            return SqlValue::Type::Text;
        case SQLITE_BLOB:
            return SqlValue::Type::Blob;
        default:
            return SqlValue::Type::Null;
    }
}

SqlValue RowView::value(int column) const {
    if (column < 0 || column >= _count) {
        return SqlValue();
    }
    return columnValue(_stmt, column);
}

// An INTEGER column skips the SqlValue; any other type, NULL or out-of-range column goes through
// its conversion.
qint64 RowView::toInt(int column) const {
    if (type(column) == SqlValue::Type::Integer) {
        return sqlite3_column_int64(_stmt, column);
    }
    return value(column).toInt();
}

bool RowView::toBool(int column) const {
    if (type(column) == SqlValue::Type::Integer) {
        return sqlite3_column_int64(_stmt, column) != 0;
    }
    return value(column).toBool();
}

QString RowView::toText(int column) const {
    if (type(column) == SqlValue::Type::Text) {
        return utf8Text(_stmt, column);
    }
    return value(column).toText();
}

std::optional<QString> RowView::optionalText(int column) const {
    // NULL becomes nullopt rather than the text that toText would produce for it.
    if (isNull(column)) {
        return std::nullopt;
    }
    return toText(column);
}

}  // namespace vsql
