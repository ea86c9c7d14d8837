#pragma once

#include <QList>
#include <QString>
#include <QWidget>
#include <exception>
#include <functional>

#include "platform/router/route.h"
#include "platform/router/route_state.h"

namespace vrouter {

// Builds the page shown for a location the router cannot show, as a child of `parent` like a
// route's page. `error` is a RouteError when no route matches, otherwise what the builder threw.
// May return nullptr or throw: the default error page is shown then.
using ErrorPageBuilder = std::function<QWidget*(const RouteState& state,
                                                const std::exception_ptr& error, QWidget* parent)>;

struct RouterConfig {
    QList<Route> routes;
    QString initialLocation = QStringLiteral("/");
    ErrorPageBuilder errorPageBuilder = {};
};

}  // namespace vrouter
