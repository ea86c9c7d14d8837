#pragma once

#include <QHash>
#include <QStringList>
#include <QVector>
#include <memory>

#include "platform/sqlite/sql_value.h"

namespace vsql {

// The column names of one result, shared by all its rows.
class ResultColumns {
  public:
    explicit ResultColumns(QStringList names);
    const QStringList& names() const { return names_; }
    // Position of a result column, or -1. With duplicate names the first one counts.
    int indexOf(const QString& name) const { return index_.value(name, -1); }

  private:
    QStringList names_;
    QHash<QString, int> index_;
};

// One result row: result-column name to value. A missing name reads as NULL.
class ResultRow {
  public:
    ResultRow() = default;
    ResultRow(std::shared_ptr<const ResultColumns> columns, QVector<SqlValue> values)
        : columns_(std::move(columns)), values_(std::move(values)) {}

    const SqlValue& value(const QString& name) const;
    const SqlValue& at(int index) const;
    bool contains(const QString& name) const { return columns_ && columns_->indexOf(name) >= 0; }
    int size() const { return values_.size(); }
    const std::shared_ptr<const ResultColumns>& columns() const { return columns_; }

  private:
    std::shared_ptr<const ResultColumns> columns_;
    QVector<SqlValue> values_;
};

using ResultSet = QVector<ResultRow>;

}  // namespace vsql
