/*
 * Declares the container that owns elements and the Ref template members that route through it.
 * Each public call opens an OperationScope, finds or creates the element for the provider's
 * address, and works on it; the consequences are settled when the outermost scope ends. Ref reads
 * without dependency, watches with a recorded dependency, or listens with a subscription that its
 * element's disposal cancels.
 */
#pragma once

#include "platform/async/stream.h"
#include "platform/providers/element.h"
#include "platform/providers/ref.h"

#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace vprov {

template <class T>
class StateProvider;
template <class N>
class StateNotifierProvider;

// Any type naming a Value and an Element qualifies; these two are all that read, listen and
// invalidate use.
template <class P>
concept ProviderKind = requires {
    typename P::Value;
    typename P::Element;
};

// Owns the elements of every provider read through it. A provider's identity is its address,
// so provider objects must outlive the containers that use them. UI thread only.
class ProviderContainer {
  public:
    // Told about exceptions that cannot be handed to a caller: from listeners, disposal steps
    // and eager rebuilds.
    using ErrorHandler =
        std::function<void(const char* providerName, const std::exception_ptr& error)>;

    ProviderContainer();
    ~ProviderContainer();
    ProviderContainer(const ProviderContainer&) = delete;
    ProviderContainer& operator=(const ProviderContainer&) = delete;

    template <ProviderKind P>
    typename P::Value read(const P& provider) {
        // The scope lets an auto-dispose element read here, with no listener, be dropped once the
        // call ends.
        detail::OperationScope scope(*this);
        return elementOf(provider).value();
    }

    // fireImmediately calls onChange once with (current, current).
    template <ProviderKind P>
    [[nodiscard]] vasync::Subscription listen(
        const P& provider,
        std::function<void(const typename P::Value& previous, const typename P::Value& next)>
            onChange,
        bool fireImmediately = false) {
        detail::OperationScope scope(*this);
        auto& element = elementOf(provider);
        // Built first because Element::listen requires a value, and fireImmediately copies it.
        element.ensureBuilt();
        return element.listen(std::move(onChange), fireImmediately);
    }

    // The reference stays valid until the element is rebuilt or dropped.
    template <class N>
    N& notifier(const StateNotifierProvider<N>& provider) {
        detail::OperationScope scope(*this);
        auto& element = elementOf(provider);
        element.ensureBuilt();
        return element.notifier();
    }

    template <class T>
    void setState(const StateProvider<T>& provider, T value) {
        detail::OperationScope scope(*this);
        auto& element = elementOf(provider);
        // Building first creates the initial value, so set has a previous value to pass to
        // listeners as (initial, value).
        element.ensureBuilt();
        element.set(std::move(value));
    }

    template <ProviderKind P>
    void invalidate(const P& provider) {
        detail::OperationScope scope(*this);
        // find, not elementOf: invalidating a provider never read in this container creates
        // nothing.
        if (ElementBase* element = find(&provider)) {
            element->invalidate();
        }
    }

    void setErrorHandler(ErrorHandler handler) { errorHandler_ = std::move(handler); }

    // Runs every element's disposal steps, latest built first (so a provider is disposed before
    // what it watches). Later calls into the container throw std::logic_error.
    void dispose();

  private:
    friend class ElementBase;
    friend class Ref;
    friend class detail::OperationScope;

    // Carries the provider name so that settle can report a listener's exception under it.
    struct Notification {
        const char* providerName;
        std::function<void()> call;
    };

    template <class P>
    typename P::Element& elementOf(const P& provider) {
        ElementBase* element = find(&provider);
        if (!element) {
            element = &insert(&provider, std::make_unique<typename P::Element>(*this, provider));
        }
        return static_cast<typename P::Element&>(*element);
    }

    ElementBase* find(const void* key) const;
    ElementBase& insert(const void* key, std::unique_ptr<ElementBase> element);
    void enter();
    void leave() noexcept;
    void settle() noexcept;
    void rebuildListened() noexcept;
    void dropIfUnused(const void* key) noexcept;
    void report(const char* providerName, const std::exception_ptr& error) noexcept;

    std::unordered_map<const void*, std::unique_ptr<ElementBase>> elements_;
    // Keys of elements to rebuild once the operation ends; rebuildListened filters out those no
    // longer due.
    std::vector<const void*> rebuilds_;
    std::deque<Notification> notifications_;
    // Auto-dispose keys checked at the end of the operation, last queued first.
    std::vector<const void*> dropCandidates_;
    std::shared_ptr<char> alive_;
    ErrorHandler errorHandler_;
    std::uint64_t builds_ = 0;
    // Nesting count of open operation scopes; settling starts only when it returns to zero.
    int depth_ = 0;
    bool settling_ = false;
    bool disposed_ = false;
};

template <class P>
typename P::Value Ref::read(const P& provider) {
    // Delegates to the container's read, so no dependency is recorded for this element.
    return container_.read(provider);
}

template <class P>
typename P::Value Ref::watch(const P& provider) {
    detail::OperationScope scope(container_);
    auto& dependency = container_.elementOf(provider);
    // The dependency is recorded before the value is read, so it is in place even if reading has
    // to build the other provider first.
    self_.addDependency(dependency);
    return dependency.value();
}

template <class P>
vasync::Subscription Ref::listen(
    const P& provider,
    std::function<void(const typename P::Value& previous, const typename P::Value& next)>
        onChange) {
    // The subscription is shared: the disposal step cancels it, while the returned handle holds
    // only a weak_ptr, so once the step has run and released it, cancelling the handle does
    // nothing.
    auto shared =
        std::make_shared<vasync::Subscription>(container_.listen(provider, std::move(onChange)));
    onDispose([shared] { shared->cancel(); });
    return vasync::Subscription([weak = std::weak_ptr<vasync::Subscription>(shared)] {
        if (auto subscription = weak.lock()) {
            subscription->cancel();
        }
    });
}

}  // namespace vprov
