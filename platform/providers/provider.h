#pragma once

#include "platform/providers/element.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_definition.h"

namespace vprov {

namespace detail {
template <class T>
class PlainElement;
}

// A value made once per container at its first read (a lazy singleton), rebuilt when what it
// watches changes or when it is invalidated.
template <class T>
class Provider : public detail::ProviderDefinition<T> {
  public:
    using Value = T;
    using Created = T;
    using Element = detail::PlainElement<T>;
    using detail::ProviderDefinition<T>::ProviderDefinition;
};

namespace detail {

template <class T>
class PlainElement final : public vprov::Element<T> {
  public:
    PlainElement(ProviderContainer& container, const Provider<T>& provider)
        : vprov::Element<T>(container, &provider, provider.name(), provider.options()),
          create_(provider.create()) {}

  private:
    void build(Ref& ref) override { this->setValue(create_(ref)); }

    typename Provider<T>::Create create_;
};

}  // namespace detail
}  // namespace vprov
