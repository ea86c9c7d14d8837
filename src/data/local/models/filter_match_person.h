#pragma once

#include <QString>
#include <optional>

// A member of a family who matched every person criterion of the filter.
struct FilterMatchPerson {
    QString name;
    QString nationalId;
    std::optional<QString> relationToHead;
    std::optional<qint64> age;  // none without a birth date

    bool operator==(const FilterMatchPerson&) const = default;
};
