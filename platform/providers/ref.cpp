/*
 * Ref's non-template members register disposal steps and let an element invalidate itself.
 */
#include "platform/providers/ref.h"

#include "platform/providers/provider_container.h"

namespace vprov {

void Ref::onDispose(std::function<void()> step) {
    self_.disposers_.push_back(std::move(step));
}

void Ref::invalidateSelf() {
    detail::OperationScope scope(container_);
    self_.invalidate();
}

}  // namespace vprov
