/*
 * Looks up result values by column name or position; any unknown name, unknown position or missing
 * column list reads as one shared NULL value.
 */
#include "platform/sqlite/result_set.h"

namespace vsql {

namespace {
const SqlValue& nullValue() {
    static const SqlValue v;
    return v;
}
}  // namespace

ResultColumns::ResultColumns(QStringList names) : names_(std::move(names)) {
    // Filled from the end so the first of duplicate names overwrites later ones and wins.
    for (int i = names_.size() - 1; i >= 0; --i) {
        index_.insert(names_[i], i);
    }
}

const SqlValue& ResultRow::value(const QString& name) const {
    if (!columns_) {
        return nullValue();
    }
    return at(columns_->indexOf(name));
}

const SqlValue& ResultRow::at(int index) const {
    if (index < 0 || index >= values_.size()) {
        return nullValue();
    }
    return values_[index];
}

}  // namespace vsql
