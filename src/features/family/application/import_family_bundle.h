#pragma once

#include <optional>

#include "src/features/family/application/family_draft.h"
#include "src/features/family/application/person_draft.h"

// What the import writes for one spreadsheet row: the family and, when the row has one, the
// head's spouse.
struct ImportFamilyBundle {
    FamilyDraft family;
    std::optional<PersonDraft> spouse;

    bool operator==(const ImportFamilyBundle&) const = default;
};
