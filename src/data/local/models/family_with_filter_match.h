#pragma once

#include <QVector>

#include "src/data/local/db/records.h"
#include "src/data/local/models/filter_match_person.h"

// A listed family with the members that matched the person criteria (empty without any).
struct FamilyWithFilterMatch {
    Family family;
    QVector<FilterMatchPerson> matches;

    bool operator==(const FamilyWithFilterMatch&) const = default;
};
