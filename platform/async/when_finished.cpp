#include "platform/async/when_finished.h"

#include "platform/async/failure.h"

Q_LOGGING_CATEGORY(velmoraAsync, "velmora.async")

namespace vasync {

void reportEscapedFailure(const std::exception_ptr& error) noexcept {
    try {
        qCCritical(velmoraAsync, "A continuation let a failure through: %s",
                   qUtf8Printable(failureText(error)));
    } catch (...) {
        // Logging that fails has nowhere left to report to.
    }
}

}  // namespace vasync
