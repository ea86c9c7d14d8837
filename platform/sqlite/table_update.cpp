/*
 * Expands the tables a unit of work reported into every table that its update rules say also
 * changed, following the rules transitively.
 */
#include "platform/sqlite/table_update.h"

namespace vsql {

namespace {
bool kindsAgree(const std::optional<UpdateKind>& a, const std::optional<UpdateKind>& b) {
    // A missing kind on either side matches any kind.
    return !a || !b || *a == *b;
}
}  // namespace

TableUpdates applyUpdateRules(const TableUpdates& reported, const QVector<UpdateRule>& rules) {
    QVector<TableUpdate> work(reported.begin(), reported.end());
    TableUpdates result;
    while (!work.isEmpty()) {
        // Each entry joins the result before its rules run, and with the contains check this stops
        // cyclic rules from looping.
        const TableUpdate entry = work.takeLast();
        result.insert(entry);
        for (const UpdateRule& rule : rules) {
            if (rule.table != entry.table || !kindsAgree(rule.kind, entry.kind)) {
                continue;
            }
            const TableUpdate also{rule.alsoTable, rule.alsoKind};
            if (!result.contains(also)) {
                work.append(also);
            }
        }
    }
    return result;
}

}  // namespace vsql
