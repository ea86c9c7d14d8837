#pragma once

#include "src/data/local/db/records.h"

// A family of an aid scope with its marks for that aid type and date.
struct ScopedFamilyAidStatus {
    Family family;
    bool received = false;
    bool paid = false;

    bool operator==(const ScopedFamilyAidStatus&) const = default;
};
