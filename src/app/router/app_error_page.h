#pragma once

#include <QWidget>
#include <exception>
#include <functional>

#include "platform/router/route_state.h"

// Shown for a location the router cannot show: the message, the location, the router's error
// when it gave one, and a way back to the start.
class AppErrorPage : public QWidget {
    Q_OBJECT
  public:
    AppErrorPage(const vrouter::RouteState& state, const std::exception_ptr& error,
                 std::function<void()> backToStart, QWidget* parent = nullptr);
};
