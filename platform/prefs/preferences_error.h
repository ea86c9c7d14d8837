#pragma once

#include "platform/async/failure.h"
#include "platform/async/system_error.h"

namespace vprefs {

// The preferences file could not be written; the stored values are those before the change.
// The refusal is what the system's error number said, Other when the system gave none.
class PreferencesError : public vasync::Failure {
  public:
    explicit PreferencesError(QString message,
                              vasync::WriteRefusal refusal = vasync::WriteRefusal::Other)
        : Failure(std::move(message)), refusal_(refusal) {}
    vasync::WriteRefusal refusal() const { return refusal_; }

  private:
    vasync::WriteRefusal refusal_;
};

}  // namespace vprefs
