#pragma once

#include "platform/sqlite/record.h"
#include "platform/sqlite/table_info.h"

namespace vsql {

// A table object for row record R: its description plus the row mapping into R.
template <class R>
class Table : public TableInfo {
  public:
    using Row = R;
    Table(QString sqlName, QStringList primaryKey = {}, QVector<QStringList> uniqueKeys = {})
        : TableInfo(std::move(sqlName), R::columns(), std::move(primaryKey),
                    std::move(uniqueKeys)) {}

    R map(const ResultRow& row, const QString& prefix = {}) const { return mapRow<R>(row, prefix); }
    QVector<R> mapAll(const ResultSet& rows, const QString& prefix = {}) const {
        return mapRows<R>(rows, prefix);
    }
    // The row mapping as a function value, for code that passes it around.
    std::function<R(const ResultRow&)> mapper(QString prefix = {}) const {
        return [prefix](const ResultRow& row) {
            return mapRow<R>(row, prefix);
        };
    }
};

}  // namespace vsql
