/*
 * Keeps one element per provider address and settles each outermost operation. When the nesting
 * depth returns to zero, leave runs settle, which repeatedly rebuilds stale elements that have
 * listeners, delivers one queued notification, or drops one auto-dispose candidate, until all
 * three queues are empty. Errors that no caller can receive go to the error handler. dispose
 * clears the queues and releases every element, latest built first.
 */
#include "platform/providers/provider_container.h"

#include <algorithm>
#include <stdexcept>

namespace vprov {

// dispose resets alive_, so any weak_ptr taken from it expires once the container is disposed.
ProviderContainer::ProviderContainer() : alive_(std::make_shared<char>(0)) {}

ProviderContainer::~ProviderContainer() {
    // The elements' disposal steps run even when dispose was never called; a second call returns
    // at once.
    dispose();
}

void ProviderContainer::dispose() {
    if (disposed_) {
        return;
    }
    disposed_ = true;
    // The queues are emptied before any release, so no queued rebuild, notification or drop runs
    // after disposal starts.
    alive_.reset();
    rebuilds_.clear();
    notifications_.clear();
    dropCandidates_.clear();
    std::vector<ElementBase*> elements;
    elements.reserve(elements_.size());
    for (const auto& [key, element] : elements_) {
        elements.push_back(element.get());
    }
    // Sorted by descending build order: elements built 1, 2, 3 are released 3, 2, 1, so a
    // dependent goes before what it watches.
    std::sort(elements.begin(), elements.end(),
              [](const ElementBase* a, const ElementBase* b) { return a->order_ > b->order_; });
    for (ElementBase* element : elements) {
        // release(false) skips detaching from dependencies, because every element is released here
        // anyway.
        element->release(false);
    }
    elements_.clear();
}

ElementBase* ProviderContainer::find(const void* key) const {
    const auto it = elements_.find(key);
    return it == elements_.end() ? nullptr : it->second.get();
}

ElementBase& ProviderContainer::insert(const void* key, std::unique_ptr<ElementBase> element) {
    // emplace keeps an existing entry for the key; elementOf calls this only after find returned
    // null.
    ElementBase& inserted = *elements_.emplace(key, std::move(element)).first->second;
    if (inserted.options_.autoDispose) {
        // Read but never listened to: dropped once the operation ends.
        dropCandidates_.push_back(key);
    }
    return inserted;
}

void ProviderContainer::enter() {
    if (disposed_) {
        throw std::logic_error("provider container used after dispose");
    }
    ++depth_;
}

void ProviderContainer::leave() noexcept {
    // A leave reached from inside settle, such as a listener calling into the container, returns
    // at once; the running loop picks up whatever that call queued.
    if (--depth_ > 0 || settling_) {
        return;
    }
    settling_ = true;
    settle();
    settling_ = false;
}

void ProviderContainer::settle() noexcept {
    // Each pass starts again from the top, so rebuilds caused by a notification run before the
    // next notification is delivered.
    for (;;) {
        if (!rebuilds_.empty()) {
            rebuildListened();
        } else if (!notifications_.empty()) {
            // Taken off the queue before the call, because the call may queue further
            // notifications.
            Notification notification = std::move(notifications_.front());
            notifications_.pop_front();
            try {
                notification.call();
            } catch (...) {
                // A throwing listener is reported under its provider's name and the loop carries
                // on with the rest.
                report(notification.providerName, std::current_exception());
            }
        } else if (!dropCandidates_.empty()) {
            const void* key = dropCandidates_.back();
            dropCandidates_.pop_back();
            dropIfUnused(key);
        } else {
            return;
        }
    }
}

void ProviderContainer::rebuildListened() noexcept {
    std::vector<ElementBase*> due;
    // Exchanged for an empty list, so keys queued while these builds run are handled on a later
    // pass.
    for (const void* key : std::exchange(rebuilds_, {})) {
        ElementBase* element = find(key);
        // Skips dropped, already fresh and unlistened elements, and duplicates: a key queued twice
        // is rebuilt once.
        if (element && !element->fresh_ && !element->listeners_.empty() &&
            std::find(due.begin(), due.end(), element) == due.end()) {
            due.push_back(element);
        }
    }
    // What was built earlier is rebuilt first: dependencies before their dependents.
    std::sort(due.begin(), due.end(),
              [](const ElementBase* a, const ElementBase* b) { return a->order_ < b->order_; });
    for (ElementBase* element : due) {
        try {
            element->ensureBuilt();
        } catch (...) {
            report(element->name_, std::current_exception());
        }
    }
}

void ProviderContainer::dropIfUnused(const void* key) noexcept {
    const auto it = elements_.find(key);
    // An element that has become listened to, is watched or is building since it was queued stays
    // in the map.
    if (it == elements_.end() || !it->second->options_.autoDispose || !it->second->unused()) {
        return;
    }
    // Erased before release, so the element can no longer be found while its disposal steps run;
    // true makes it detach from what it watches.
    std::unique_ptr<ElementBase> element = std::move(it->second);
    elements_.erase(it);
    element->release(true);
}

void ProviderContainer::report(const char* providerName, const std::exception_ptr& error) noexcept {
    // Without a handler the error is discarded.
    if (!errorHandler_) {
        return;
    }
    try {
        // Exceptions from the handler itself are swallowed, since every caller of report is
        // noexcept.
        errorHandler_(providerName, error);
    } catch (...) {
    }
}

}  // namespace vprov
