/*
 * Adapts a StateNotifier to an element: building creates the notifier, takes its state as the
 * value and hooks its onChange_ so each setState updates the value and invalidates dependents.
 * Teardown unhooks the notifier before dropping it, so a notifier still held elsewhere no longer
 * calls into the element.
 */
#pragma once

#include "platform/providers/element.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_definition.h"
#include "platform/providers/state_notifier.h"

#include <memory>
#include <stdexcept>
#include <string>

namespace vprov {

namespace detail {
template <class N>
class NotifierElement;
}

// Holds a notifier N (derived from StateNotifier<S>); reading or watching it gives the state S,
// ProviderContainer::notifier gives N. The create function may return a unique_ptr or a
// shared_ptr.
template <class N>
class StateNotifierProvider : public detail::ProviderDefinition<std::shared_ptr<N>> {
  public:
    using Value = typename N::State;
    using Created = std::shared_ptr<N>;
    using Element = detail::NotifierElement<N>;
    using detail::ProviderDefinition<std::shared_ptr<N>>::ProviderDefinition;
};

namespace detail {

template <class N>
class NotifierElement final : public vprov::Element<typename N::State> {
  public:
    NotifierElement(ProviderContainer& container, const StateNotifierProvider<N>& provider)
        : vprov::Element<typename N::State>(container, &provider, provider.name(),
                                            provider.options()),
          create_(provider.create()) {}
    ~NotifierElement() override { teardown(); }

    N& notifier() { return *notifier_; }

  private:
    void build(Ref& ref) override {
        // A create function that returns a unique_ptr converts into the shared_ptr here; an empty
        // result throws logic_error and leaves the element unbuilt.
        std::shared_ptr<N> created = create_(ref);
        if (!created) {
            throw std::logic_error(std::string("no notifier created by ") + this->name());
        }
        // Each call opens its own operation, so a setState made outside any container call still
        // settles listeners and rebuilds.
        created->onChange_ = [this] {
            OperationScope scope(this->container());
            this->changeValue(notifier_->state());
        };
        notifier_ = std::move(created);
        // setValue, not changeValue: dependents are not invalidated by the build itself.
        this->setValue(notifier_->state());
    }

    void teardown() override {
        if (notifier_) {
            // Cleared before the reset, because the notifier may outlive this element through
            // other shared_ptr copies.
            notifier_->onChange_ = nullptr;
            notifier_.reset();
        }
    }

    typename StateNotifierProvider<N>::Create create_;
    std::shared_ptr<N> notifier_;
};

}  // namespace detail
}  // namespace vprov
