#include "platform/async/action_runner.h"

#include "platform/async/failure.h"

namespace vasync {

ActionRunner::ActionRunner(QObject* parent, ShowFailure showFailure, FailureForm form)
    : QObject(parent), showFailure_(std::move(showFailure)), form_(form) {}

QString ActionRunner::failureTextOf(const std::exception_ptr& error) const {
    return form_ == FailureForm::Whole ? failureText(error) : failureMessage(error);
}

QString ActionRunner::failureLineOf(const QString& prefix, const std::exception_ptr& error) const {
    const QString text = failureTextOf(error);
    if (wording_) {
        try {
            return wording_(prefix, text, error);
        } catch (...) {
            // The plain line still tells the failure.
        }
    }
    return prefix + text;
}

void ActionRunner::fail(QObject* owner, const QString& prefix,
                        const std::exception_ptr& error) const {
    if (!showFailure_) {
        return;
    }
    try {
        showFailure_(owner, failureLineOf(prefix, error));
    } catch (...) {
        // A sink that fails has nowhere left to report to.
    }
}

void ActionRunner::begin() {
    if (running_++ == 0) {
        emit busyChanged(true);
    }
}

void ActionRunner::end(bool quiet) {
    if (running_ > 0 && --running_ == 0 && !quiet) {
        emit busyChanged(false);
    }
}

bool ActionRunner::isTornDownWith(const QObject* owner) const {
    for (const QObject* o = parent(); o; o = o->parent()) {
        if (o == owner) {
            return true;
        }
    }
    return false;
}

}  // namespace vasync
