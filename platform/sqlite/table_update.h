#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QVector>
#include <optional>

namespace vsql {

enum class UpdateKind { Insert, Update, Delete };

// A reported write: a table's SQL name and the kind of write (none: any write).
struct TableUpdate {
    QString table;
    std::optional<UpdateKind> kind;

    bool operator==(const TableUpdate& other) const = default;
};

inline size_t qHash(const TableUpdate& u, size_t seed = 0) {
    return qHashMulti(seed, u.table, u.kind ? static_cast<int>(*u.kind) : -1);
}

using TableUpdates = QSet<TableUpdate>;

// A write of `kind` to `table` also counts as a write of `alsoKind` to `alsoTable` (a cascade).
struct UpdateRule {
    QString table;
    std::optional<UpdateKind> kind;
    QString alsoTable;
    std::optional<UpdateKind> alsoKind;
};

// Extends a report along the rules until nothing new is added.
TableUpdates applyUpdateRules(const TableUpdates& reported, const QVector<UpdateRule>& rules);

}  // namespace vsql
