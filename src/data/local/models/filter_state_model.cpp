/*
 * Decides which parts of a FilterStateModel are set and whether its ranges are consistent, and
 * provides the one shared empty model.
 */
#include "src/data/local/models/filter_state_model.h"

// Whitespace-only text counts as blank, so a criterion of spaces sets no filter.
bool isBlank(const std::optional<QString>& text) {
    return !text || text->trimmed().isEmpty();
}

namespace {

bool counts(const std::optional<QString>& text) {
    return !isBlank(text);
}

bool isTrue(const std::optional<bool>& flag) {
    return flag.value_or(false);
}

}  // namespace

bool FilterStateModel::hasFamilyFilters() const {
    return counts(housingStatus) || membersMin || membersMax || counts(headMaritalStatus) ||
           counts(preDisplacementAddress) || counts(postDisplacementAddress) ||
           counts(workStatus) || counts(accommodationStatus) || counts(typeWork) ||
           counts(familyNotes);
}

bool FilterStateModel::hasPersonFilters() const {
    // Relations count only when relationMode is 1 and the list is non-empty; with any other mode a
    // filled list sets nothing. A false optional flag counts the same as none.
    return counts(gender) || (relationMode == 1 && !relations.isEmpty()) || ageMin || ageMax ||
           isTrue(isPregnant) || isTrue(isLactating) || isTrue(hasChronicDisease) ||
           isTrue(hasDisability) || isTrue(hasWarInjury) || !chronicDiseaseCodes.isEmpty() ||
           !disabilityCodes.isEmpty() || !warInjuryCodes.isEmpty() || counts(personNotes) ||
           counts(birthDateFrom) || counts(birthDateTo);
}

bool FilterStateModel::isValid() const {
    // An absent bound never fails: only two set bounds in reverse order do, such as membersMin 5
    // with membersMax 3.
    if (membersMin && membersMax && *membersMax < *membersMin) {
        return false;
    }
    if (ageMin && ageMax && *ageMax < *ageMin) {
        return false;
    }
    // Compared as stored, code unit by code unit: "YYYY-MM-DD" texts then compare as dates.
    if (counts(birthDateFrom) && counts(birthDateTo) && *birthDateFrom > *birthDateTo) {
        return false;
    }
    return true;
}

const std::shared_ptr<const FilterStateModel>& FilterStateModel::empty() {
    static const std::shared_ptr<const FilterStateModel> model =
        std::make_shared<const FilterStateModel>();
    return model;
}
