#pragma once

#include "platform/providers/state_notifier.h"
#include "src/data/local/models/filter_state_model.h"

// Holds the run's current advanced filter; starts with the empty model.
class FilterStateNotifier : public vprov::StateNotifier<FilterStateModelPtr> {
  public:
    FilterStateNotifier() : StateNotifier(FilterStateModel::empty()) {}

    // Puts the model in place and notifies, whatever the model holds. A null model stands for
    // the empty one.
    void setState(FilterStateModelPtr next) {
        StateNotifier::setState(next ? std::move(next) : FilterStateModel::empty());
    }

    // Puts the empty model in place; nothing happens when it already is the state.
    void clear() {
        if (state() != FilterStateModel::empty()) {
            setState(FilterStateModel::empty());
        }
    }
};
