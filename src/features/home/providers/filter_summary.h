#pragma once

#include <QString>
#include <optional>

#include "src/data/local/models/filter_state_model.h"

// The short description of the filter shown above the family list; none for the empty model.
std::optional<QString> filterSummary(const FilterStateModel& model);
