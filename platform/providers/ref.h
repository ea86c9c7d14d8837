#pragma once

#include "platform/async/stream.h"

#include <functional>

namespace vprov {

class ElementBase;
class ProviderContainer;

// Handed to a provider's create function; lives as long as the provider's element, so callbacks
// that the element itself cancels on disposal may keep it.
// The template members are defined at the end of provider_container.h.
class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    // The provider's value, without depending on it.
    template <class P>
    typename P::Value read(const P& provider);

    // The provider's value; when it changes or is invalidated, this element is rebuilt.
    template <class P>
    typename P::Value watch(const P& provider);

    // Ends at the latest when this element is rebuilt or dropped.
    template <class P>
    [[nodiscard]] vasync::Subscription listen(
        const P& provider,
        std::function<void(const typename P::Value& previous, const typename P::Value& next)>
            onChange);

    // Steps run (last registered first) when the current value is dropped or rebuilt.
    void onDispose(std::function<void()> step);
    void invalidateSelf();
    ProviderContainer& container() const { return container_; }

  private:
    friend class ElementBase;
    Ref(ProviderContainer& container, ElementBase& self) : container_(container), self_(self) {}

    ProviderContainer& container_;
    ElementBase& self_;
};

}  // namespace vprov
