#pragma once

#include <QString>
#include <QWidget>
#include <functional>

#include "platform/router/route_state.h"

namespace vrouter {

// Builds a new page for a matched location as a child of `parent`, the router's view (null once
// the view is gone): a page made in its place is styled and laid out once, where one made
// without a parent would be styled again, with everything in it, when the view takes it. May
// throw, which shows the error page with that error.
using PageBuilder = std::function<QWidget*(const RouteState& state, QWidget* parent)>;
// The identity of the page a location shows. Going to a location whose key equals the key of a
// live page reuses that page; an empty key never matches.
using PageKey = std::function<QString(const RouteState& state)>;
// Brings a reused page to a new location; may throw like a builder.
using PageUpdate = std::function<void(QWidget* page, const RouteState& state)>;

struct Route {
    // "/family/:id/edit": literal segments and ":name" parameters, matched against the whole
    // path.
    QString path;
    PageBuilder builder;
    PageKey pageKey = {};
    // Without it a reused page that is a RoutedPage hears of the new location through
    // onRouteUpdated.
    PageUpdate update = {};
};

}  // namespace vrouter
