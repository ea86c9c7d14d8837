#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

#include "platform/sqlite/sql_value.h"

namespace vsql {

enum class ValueKind { Integer, Text, Boolean, Real };

// One column of a table: SQL name, member name, kind, nullability, default, constraint text.
struct ColumnInfo {
    QString name;
    QString member;
    ValueKind kind = ValueKind::Text;
    bool nullable = false;
    std::optional<QString> defaultSql;
    std::optional<QString> constraint;
    bool autoIncrement = false;
    QString table;  // filled in by the table

    // An insert must carry the column: NOT NULL, no default, not autoincrementing.
    bool required() const { return !nullable && !defaultSql && !autoIncrement; }
    QString definition() const;
};

// Builders that keep the column lists readable.
ColumnInfo intColumn(QString name, QString member);
ColumnInfo textColumn(QString name, QString member);
ColumnInfo realColumn(QString name, QString member);
ColumnInfo boolColumn(QString name, QString member, bool defaultValue);
ColumnInfo nullable(ColumnInfo c);
ColumnInfo withDefault(ColumnInfo c, QString literal);
ColumnInfo withConstraint(ColumnInfo c, QString constraint);
ColumnInfo autoIncrementKey(QString name, QString member);

// Per column, in column order: absent (nullopt) or the value to write (possibly NULL).
using CompanionValues = QVector<std::optional<SqlValue>>;

struct IntegrityIssue {
    enum class Reason { NotNullable, RequiredForInsert };
    QString field;
    Reason reason;
    bool operator==(const IntegrityIssue&) const = default;
};

// The table-level description every table object carries.
class TableInfo {
  public:
    TableInfo(QString sqlName, QVector<ColumnInfo> columns, QStringList primaryKey = {},
              QVector<QStringList> uniqueKeys = {});
    virtual ~TableInfo() = default;

    const QString& entityName() const { return name_; }
    const QString& aliasedName() const { return name_; }
    const QVector<ColumnInfo>& columns() const { return columns_; }
    const ColumnInfo& column(const QString& sqlName) const;
    const QStringList& primaryKey() const { return primaryKey_; }
    const QVector<QStringList>& uniqueKeys() const { return uniqueKeys_; }

    QString createTableStatement() const;
    QVector<IntegrityIssue> validateIntegrity(const CompanionValues& values, bool inserting) const;

    bool operator==(const TableInfo& other) const {
        return typeid(*this) == typeid(other) && other.aliasedName() == name_;
    }

  private:
    QString name_;
    QVector<ColumnInfo> columns_;
    QStringList primaryKey_;
    QVector<QStringList> uniqueKeys_;
};

inline size_t qHash(const TableInfo& t, size_t seed = 0) {
    return qHashMulti(seed, t.aliasedName(), t.entityName());
}

QString quoted(const QString& identifier);
QString describeIssues(const QString& companionText, const QVector<IntegrityIssue>& issues);

}  // namespace vsql
