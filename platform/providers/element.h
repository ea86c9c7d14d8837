#pragma once

#include "platform/providers/ref.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace vprov {

struct Options {
    // Drop the element (its disposal steps run) once nothing listens to it and nothing watches
    // it; the next read creates it afresh.
    bool autoDispose = false;
};

namespace detail {

// Container calls nest; whatever they cause (eager rebuilds, listener calls, auto-dispose
// drops) is settled when the outermost one ends, so no listener runs in the middle of a build.
class OperationScope {
  public:
    explicit OperationScope(ProviderContainer& container);
    ~OperationScope();
    OperationScope(const OperationScope&) = delete;
    OperationScope& operator=(const OperationScope&) = delete;

  private:
    ProviderContainer& container_;
};

}  // namespace detail

// The state of one provider inside one container: its value, what it watches, who watches it,
// its listeners and its disposal steps.
class ElementBase {
  public:
    ElementBase(ProviderContainer& container, const void* key, const char* name, Options options);
    virtual ~ElementBase();
    ElementBase(const ElementBase&) = delete;
    ElementBase& operator=(const ElementBase&) = delete;

    const char* name() const { return name_; }

    // Builds the value when there is none or it is stale; a create function's exception
    // propagates and leaves the element unbuilt.
    void ensureBuilt();
    // The value goes stale: dependents first, then its own disposal steps. Rebuilt on the next
    // read, or at the end of the operation when something listens.
    void invalidate();

  protected:
    struct ListenerRecord {
        virtual ~ListenerRecord() = default;
        bool active = true;
    };

    virtual void build(Ref& ref) = 0;
    // Stops what the current value runs by itself (subscriptions, pending futures).
    virtual void teardown() {}
    // Called when a stale value is no longer needed as the previous one.
    virtual void releaseValue() {}

    ProviderContainer& container() const { return container_; }
    bool building() const { return building_; }
    // For a value that changed by itself (state set, stream event, future done).
    void invalidateDependents();
    vasync::Subscription addListener(std::shared_ptr<ListenerRecord> record);
    const std::vector<std::shared_ptr<ListenerRecord>>& listeners() const { return listeners_; }
    void enqueueNotification(std::function<void()> call);

  private:
    friend class ProviderContainer;
    friend class Ref;

    void addDependency(ElementBase& dependency);
    void releaseDependencies(const std::vector<ElementBase*>& previous);
    void removeListener(const ListenerRecord* record);
    void runDisposers();
    // Final disposal before the element is destroyed.
    void release(bool detachFromDependencies);
    bool unused() const { return listeners_.empty() && dependents_.empty() && !building_; }

    ProviderContainer& container_;
    const void* key_;
    const char* name_;
    Options options_;
    Ref ref_;
    std::vector<std::function<void()>> disposers_;
    std::vector<ElementBase*> dependencies_;
    std::vector<ElementBase*> dependents_;
    std::vector<std::shared_ptr<ListenerRecord>> listeners_;
    bool fresh_ = false;
    bool building_ = false;
    bool staleAfterBuild_ = false;
    bool failed_ = false;
    std::uint64_t order_ = 0;
};

// An element whose value is a V; listeners get (previous, next) after each change.
template <class V>
class Element : public ElementBase {
  public:
    using ElementBase::ElementBase;
    using Listener = std::function<void(const V& previous, const V& next)>;

    const V& value() {
        ensureBuilt();
        return *value_;
    }

    // The element must be built.
    vasync::Subscription listen(Listener onChange, bool fireImmediately) {
        auto record = std::make_shared<Record>(std::move(onChange));
        if (fireImmediately) {
            auto current = std::make_shared<V>(*value_);
            enqueueNotification([record, current] {
                if (record->active) {
                    record->onChange(*current, *current);
                }
            });
        }
        return addListener(std::move(record));
    }

  protected:
    const std::optional<V>& current() const { return value_; }

    void setValue(V next) {
        std::optional<V> previous = std::exchange(value_, std::move(next));
        if (!previous || listeners().empty()) {
            return;
        }
        auto change = std::make_shared<const std::pair<V, V>>(std::move(*previous), *value_);
        for (const auto& listener : listeners()) {
            auto record = std::static_pointer_cast<Record>(listener);
            enqueueNotification([record, change] {
                if (record->active) {
                    record->onChange(change->first, change->second);
                }
            });
        }
    }

    void changeValue(V next) {
        setValue(std::move(next));
        if (!building()) {
            invalidateDependents();
        }
    }

    void releaseValue() override { value_.reset(); }

  private:
    struct Record : ListenerRecord {
        explicit Record(Listener fn) : onChange(std::move(fn)) {}
        Listener onChange;
    };

    std::optional<V> value_;
};

}  // namespace vprov
