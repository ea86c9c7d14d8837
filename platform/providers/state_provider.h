#pragma once

#include "platform/providers/element.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_definition.h"

namespace vprov {

namespace detail {
template <class T>
class StateElement;
}

// A value that callers replace with ProviderContainer::setState; every set notifies, also when
// the new value equals the old one. The create function gives the initial value.
template <class T>
class StateProvider : public detail::ProviderDefinition<T> {
  public:
    using Value = T;
    using Created = T;
    using Element = detail::StateElement<T>;
    using detail::ProviderDefinition<T>::ProviderDefinition;
};

namespace detail {

template <class T>
class StateElement final : public vprov::Element<T> {
  public:
    StateElement(ProviderContainer& container, const StateProvider<T>& provider)
        : vprov::Element<T>(container, &provider, provider.name(), provider.options()),
          create_(provider.create()) {}

    void set(T value) { this->changeValue(std::move(value)); }

  private:
    void build(Ref& ref) override { this->setValue(create_(ref)); }

    typename StateProvider<T>::Create create_;
};

}  // namespace detail
}  // namespace vprov
