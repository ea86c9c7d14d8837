/*
 * Keeps the counters behind the busy signals and turns failures into lines for the sink. begin and
 * end count runs overall and per action, emitting only on the first start and the last end. fail
 * hands showFailure_ one worded line and swallows anything the sink throws.
 */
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
    // A wording that throws falls back to the prefix followed by the text, so failureLineOf itself
    // never throws.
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

void ActionRunner::begin(Action action) {
    const bool first = running_++ == 0;
    // A default Action has id 0 and counts only toward the runner's flag. Two runs of action 3
    // emit true once, and only the second end emits false.
    const bool actionFirst = action.id_ != 0 && actionRuns_[action.id_]++ == 0;
    if (first) {
        emit busyChanged(true);
    }
    if (actionFirst) {
        emit actionBusyChanged(action, true);
    }
}

void ActionRunner::end(bool quiet) {
    if (running_ > 0 && --running_ == 0 && !quiet) {
        emit busyChanged(false);
    }
}

void ActionRunner::end(Action action, bool quiet) {
    const auto runs = actionRuns_.find(action.id_);
    // An action with no entry was never begun or is already finished, so an extra end leaves the
    // map untouched.
    if (runs == actionRuns_.end() || --*runs > 0) {
        return;
    }
    actionRuns_.erase(runs);
    if (!quiet) {
        emit actionBusyChanged(action, false);
    }
}

// Returns true when owner is the runner's parent or an ancestor of it, meaning the runner goes
// down with it; follow then ends that owner's runs without emitting.
bool ActionRunner::isTornDownWith(const QObject* owner) const {
    for (const QObject* o = parent(); o; o = o->parent()) {
        if (o == owner) {
            return true;
        }
    }
    return false;
}

}  // namespace vasync
