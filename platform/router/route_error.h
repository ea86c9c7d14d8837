#pragma once

#include "platform/async/failure.h"

namespace vrouter {

// A location the router cannot show: no route matches it, a parameter is invalid, or the
// route built no page.
class RouteError : public vasync::Failure {
  public:
    using vasync::Failure::Failure;
};

}  // namespace vrouter
