/*
 * Describes tables as column lists and turns them into SQL: quoted identifiers, column definitions
 * and the CREATE TABLE statement. The builders return ColumnInfo by value so they nest, as in
 * nullable(intColumn(...)). Before a write, validateIntegrity checks the per-column companion
 * values against each column's nullability and required rule. describeIssues then turns any issues
 * into the error text.
 */
#include "platform/sqlite/table_info.h"

#include "platform/sqlite/sqlite_error.h"

namespace vsql {

QString quoted(const QString& identifier) {
    QString escaped = identifier;
    // Doubling each quote keeps a name like a"b as a single identifier: "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

QString ColumnInfo::definition() const {
    QString sql = quoted(name) + QLatin1Char(' ');
    switch (kind) {
        case ValueKind::Integer:
        // Booleans are stored as integers; boolColumn adds the CHECK that keeps them at 0 or 1.
        case ValueKind::Boolean:
            sql += QLatin1String("INTEGER");
            break;
        case ValueKind::Text:
            sql += QLatin1String("TEXT");
            break;
        case ValueKind::Real:
            sql += QLatin1String("REAL");
            break;
    }
    // For boolColumn("done", "done", true) this gives "done" INTEGER NOT NULL DEFAULT 1 CHECK
    // ("done" IN (0, 1)).
    sql += nullable ? QLatin1String(" NULL") : QLatin1String(" NOT NULL");
    if (defaultSql) {
        sql += QLatin1String(" DEFAULT ") + *defaultSql;
    }
    if (constraint) {
        sql += QLatin1Char(' ') + *constraint;
    }
    return sql;
}

namespace {
ColumnInfo column(QString name, QString member, ValueKind kind) {
    ColumnInfo c;
    c.name = std::move(name);
    c.member = std::move(member);
    c.kind = kind;
    return c;
}
}  // namespace

ColumnInfo intColumn(QString name, QString member) {
    return column(std::move(name), std::move(member), ValueKind::Integer);
}
ColumnInfo textColumn(QString name, QString member) {
    return column(std::move(name), std::move(member), ValueKind::Text);
}
ColumnInfo realColumn(QString name, QString member) {
    return column(std::move(name), std::move(member), ValueKind::Real);
}
ColumnInfo boolColumn(QString name, QString member, bool defaultValue) {
    // name is copied, not moved, because the CHECK text below still needs it.
    ColumnInfo c = column(name, std::move(member), ValueKind::Boolean);
    c.defaultSql = defaultValue ? QStringLiteral("1") : QStringLiteral("0");
    c.constraint = QStringLiteral("CHECK (%1 IN (0, 1))").arg(quoted(name));
    return c;
}
ColumnInfo nullable(ColumnInfo c) {
    c.nullable = true;
    return c;
}
ColumnInfo withDefault(ColumnInfo c, QString literal) {
    c.defaultSql = std::move(literal);
    return c;
}
ColumnInfo withConstraint(ColumnInfo c, QString constraint) {
    c.constraint = std::move(constraint);
    return c;
}
ColumnInfo autoIncrementKey(QString name, QString member) {
    ColumnInfo c = column(std::move(name), std::move(member), ValueKind::Integer);
    // The column declares its own primary key, which is why createTableStatement drops the
    // table-level one.
    c.constraint = QStringLiteral("PRIMARY KEY AUTOINCREMENT");
    c.autoIncrement = true;
    return c;
}

TableInfo::TableInfo(QString sqlName, QVector<ColumnInfo> columns, QStringList primaryKey,
                     QVector<QStringList> uniqueKeys)
    : name_(std::move(sqlName)),
      columns_(std::move(columns)),
      primaryKey_(std::move(primaryKey)),
      uniqueKeys_(std::move(uniqueKeys)) {
    for (ColumnInfo& c : columns_) {
        // Each column records its table's SQL name.
        c.table = name_;
    }
}

const ColumnInfo& TableInfo::column(const QString& sqlName) const {
    for (const ColumnInfo& c : columns_) {
        if (c.name == sqlName) {
            return c;
        }
    }
    // An unknown name throws instead of returning a default column.
    throw std::out_of_range("no such column");
}

QString TableInfo::createTableStatement() const {
    QString sql =
        QLatin1String("CREATE TABLE IF NOT EXISTS ") + quoted(name_) + QLatin1String(" (");
    bool anyAutoIncrement = false;
    for (int i = 0; i < columns_.size(); ++i) {
        if (i > 0) {
            sql += QLatin1String(", ");
        }
        sql += columns_[i].definition();
        anyAutoIncrement = anyAutoIncrement || columns_[i].autoIncrement;
    }
    auto keyClause = [](const QStringList& cols) {
        QStringList q;
        for (const QString& c : cols) {
            q << quoted(c);
        }
        return q.join(QLatin1String(", "));
    };
    // SQLite allows one primary key per table, so an autoincrement column's own PRIMARY KEY
    // replaces this clause.
    if (!primaryKey_.isEmpty() && !anyAutoIncrement) {
        sql += QLatin1String(", PRIMARY KEY (") + keyClause(primaryKey_) + QLatin1Char(')');
    }
    for (const QStringList& key : uniqueKeys_) {
        // Each unique key becomes its own clause, so a composite key stays together: {"a","b"}
        // gives UNIQUE ("a", "b").
        sql += QLatin1String(", UNIQUE (") + keyClause(key) + QLatin1Char(')');
    }
    sql += QLatin1String(");");
    return sql;
}

QVector<IntegrityIssue> TableInfo::validateIntegrity(const CompanionValues& values,
                                                     bool inserting) const {
    QVector<IntegrityIssue> issues;
    for (int i = 0; i < columns_.size(); ++i) {
        const ColumnInfo& c = columns_[i];
        // A values list shorter than the columns treats the missing tail as absent.
        const std::optional<SqlValue>& v = i < values.size() ? values[i] : std::nullopt;
        if (v) {
            // A present NULL fails on a non-nullable column for inserts and updates alike.
            if (v->isNull() && !c.nullable) {
                issues.append({c.member, IntegrityIssue::Reason::NotNullable});
            }
        } else if (inserting && c.required()) {
            issues.append({c.member, IntegrityIssue::Reason::RequiredForInsert});
        }
    }
    return issues;
}

QString describeIssues(const QString& companionText, const QVector<IntegrityIssue>& issues) {
    QStringList lines;
    for (const IntegrityIssue& issue : issues) {
        lines << issue.field + QLatin1String(": ") +
                     (issue.reason == IntegrityIssue::Reason::NotNullable
                          ? QLatin1String("This column is not nullable")
                          : QLatin1String("This value was required, but is not present"));
    }
    // Each issue takes one line, field name first, under a heading that names the companion.
    return QStringLiteral("Invalid data: %1 cannot be written because of the following errors:\n%2")
        .arg(companionText, lines.join(QLatin1Char('\n')));
}

}  // namespace vsql
