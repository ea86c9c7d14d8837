/*
 * Each ElementBase is one cached node in a provider container's dependency graph. ensureBuilt()
 * runs build() with ref_, during which addDependency() links this node and the nodes it watches in
 * both directions. invalidate() marks the node stale, passes the change on to its dependents, and
 * queues its key for a rebuild when it has listeners. Keys and calls are pushed onto the
 * container's rebuilds_, dropCandidates_ and notifications_ lists; OperationScope brackets work
 * with the container's enter() and leave().
 */
#include "platform/providers/element.h"

#include "platform/providers/provider_container.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace vprov {

namespace detail {

// enter() runs here and leave() in the destructor, so leave() still runs when the work in scope
// throws.
OperationScope::OperationScope(ProviderContainer& container) : container_(container) {
    container_.enter();
}

OperationScope::~OperationScope() {
    container_.leave();
}

}  // namespace detail

ElementBase::ElementBase(ProviderContainer& container, const void* key, const char* name,
                         Options options)
    : container_(container), key_(key), name_(name), options_(options), ref_(container, *this) {}

ElementBase::~ElementBase() = default;

void ElementBase::ensureBuilt() {
    if (fresh_) {
        return;
    }
    // Reaching this node again while its own build is running means a cycle; it throws, naming the
    // provider, and does not recurse.
    if (building_) {
        throw std::logic_error(std::string("provider depends on itself: ") + name_);
    }
    building_ = true;
    // The build records its dependencies from scratch; the old list is kept so that links not made
    // again can be dropped afterwards.
    const std::vector<ElementBase*> previous = std::exchange(dependencies_, {});
    try {
        build(ref_);
    } catch (...) {
        building_ = false;
        staleAfterBuild_ = false;
        failed_ = true;
        // What it watched before failing stays watched, so a change there retries the build.
        releaseDependencies(previous);
        runDisposers();
        throw;
    }
    building_ = false;
    failed_ = false;
    fresh_ = true;
    // Each successful build takes the container's next build count, so a later build has a higher
    // order_.
    order_ = ++container_.builds_;
    releaseDependencies(previous);
    // An invalidation that came in during the build was only flagged by invalidate(); it is
    // applied now, so the value just built is marked stale at once.
    if (std::exchange(staleAfterBuild_, false)) {
        invalidate();
    }
}

void ElementBase::invalidate() {
    if (building_) {
        staleAfterBuild_ = true;
        return;
    }
    const bool wasFresh = std::exchange(fresh_, false);
    // After a failed build too: a dependent may hold a value (an error) made from the failure.
    if (wasFresh || std::exchange(failed_, false)) {
        invalidateDependents();
    }
    // Teardown and disposers run only for a value that was fresh; the value itself is released
    // only when no listener still holds on to the node.
    if (wasFresh) {
        teardown();
        runDisposers();
        if (listeners_.empty()) {
            releaseValue();
        }
    }
    if (!listeners_.empty()) {
        container_.rebuilds_.push_back(key_);
    }
}

void ElementBase::invalidateDependents() {
    // The loop runs over a copy, so a change to dependents_ during the calls does not disturb it.
    const std::vector<ElementBase*> dependents = dependents_;
    for (ElementBase* dependent : dependents) {
        dependent->invalidate();
    }
}

// Both directions are recorded once each, so watching the same dependency twice in one build adds
// no duplicate link.
void ElementBase::addDependency(ElementBase& dependency) {
    if (&dependency == this) {
        throw std::logic_error(std::string("provider watches itself: ") + name_);
    }
    if (std::find(dependencies_.begin(), dependencies_.end(), &dependency) == dependencies_.end()) {
        dependencies_.push_back(&dependency);
    }
    auto& theirs = dependency.dependents_;
    if (std::find(theirs.begin(), theirs.end(), this) == theirs.end()) {
        theirs.push_back(this);
    }
}

// A previous dependency that the new build watched again keeps its link; any other one loses this
// node as a dependent and has its key offered for dropping.
void ElementBase::releaseDependencies(const std::vector<ElementBase*>& previous) {
    for (ElementBase* dependency : previous) {
        if (std::find(dependencies_.begin(), dependencies_.end(), dependency) !=
            dependencies_.end()) {
            continue;
        }
        std::erase(dependency->dependents_, this);
        container_.dropCandidates_.push_back(dependency->key_);
    }
}

vasync::Subscription ElementBase::addListener(std::shared_ptr<ListenerRecord> record) {
    listeners_.push_back(record);
    // The subscription holds only a weak pointer to the container's alive_ token; after the
    // container is gone, cancelling just marks the record inactive. Otherwise it looks the node up
    // by key when it is cancelled.
    return vasync::Subscription([alive = std::weak_ptr<char>(container_.alive_),
                                 container = &container_, key = key_, record] {
        record->active = false;
        if (!alive.lock()) {
            return;
        }
        detail::OperationScope scope(*container);
        if (ElementBase* element = container->find(key)) {
            element->removeListener(record.get());
        }
    });
}

void ElementBase::removeListener(const ListenerRecord* record) {
    std::erase_if(listeners_, [record](const auto& l) { return l.get() == record; });
    // Once the last listener is gone, the key is offered to the container for dropping.
    if (listeners_.empty()) {
        container_.dropCandidates_.push_back(key_);
    }
}

void ElementBase::enqueueNotification(std::function<void()> call) {
    container_.notifications_.push_back({name_, std::move(call)});
}

void ElementBase::runDisposers() {
    // The disposers are taken out first and run newest to oldest. Each exception is reported to
    // the container, and the remaining disposers still run.
    std::vector<std::function<void()>> steps = std::exchange(disposers_, {});
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        try {
            (*it)();
        } catch (...) {
            container_.report(name_, std::current_exception());
        }
    }
}

void ElementBase::release(bool detachFromDependencies) {
    for (const auto& listener : listeners_) {
        listener->active = false;
    }
    teardown();
    runDisposers();
    // With detachFromDependencies false, the links to dependencies stay as they are.
    if (!detachFromDependencies) {
        return;
    }
    for (ElementBase* dependency : dependencies_) {
        std::erase(dependency->dependents_, this);
        container_.dropCandidates_.push_back(dependency->key_);
    }
    dependencies_.clear();
}

}  // namespace vprov
