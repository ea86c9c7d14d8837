#pragma once

#include "platform/router/route_state.h"

namespace vrouter {

// A page that the router may reuse for another location with the same page key.
class RoutedPage {
  public:
    virtual ~RoutedPage() = default;
    virtual void onRouteUpdated(const RouteState& state) = 0;
};

}  // namespace vrouter
