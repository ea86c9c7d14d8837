#pragma once

#include <QWidget>
#include <exception>

#include "platform/router/route_state.h"

namespace vrouter {

// The page shown for a location the router cannot show, when the app gives none of its own:
// the location and the error's text, as plain selectable text.
class ErrorPage : public QWidget {
    Q_OBJECT
  public:
    ErrorPage(const RouteState& state, const std::exception_ptr& error, QWidget* parent = nullptr);
};

}  // namespace vrouter
