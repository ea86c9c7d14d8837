#pragma once

#include <QString>
#include <optional>

#include "platform/router/route_state.h"

namespace vrouter {

// A decimal integer as QString::number writes it: ASCII digits with an optional leading '-';
// no '+', no white space, nothing that overflows qint64.
std::optional<qint64> parseId(const QString& text);

// The path parameter `name` parsed by parseId; throws RouteError when it is missing or invalid.
qint64 idParameter(const RouteState& state, const QString& name);

}  // namespace vrouter
