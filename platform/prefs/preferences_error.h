#pragma once

#include "platform/async/failure.h"

namespace vprefs {

// The preferences file could not be written; the stored values are those before the change.
class PreferencesError : public vasync::Failure {
  public:
    using vasync::Failure::Failure;
};

}  // namespace vprefs
