/*
 * Parses decimal ids strictly and reads a route's path parameter as one, raising RouteError when
 * the text is not a valid id.
 */
#include "platform/router/parse_id.h"

#include <limits>

#include "platform/router/route_error.h"

namespace vrouter {

std::optional<qint64> parseId(const QString& text) {
    const bool negative = text.startsWith(u'-');
    const qsizetype first = negative ? 1 : 0;
    // Rejects both "" and a lone "-", since then nothing follows the sign.
    if (text.size() == first) {
        return std::nullopt;
    }
    // Accumulates downwards so that the most negative value fits too.
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < u'0' || c > u'9') {
            return std::nullopt;
        }
        const int digit = c - u'0';
        // Refuses the digit when value * 10 - digit would fall below the qint64 minimum.
        if (value < (kMin + digit) / 10) {
            return std::nullopt;
        }
        value = value * 10 - digit;
    }
    if (negative) {
        return value;
    }
    // "9223372036854775808" reaches kMin but has no positive counterpart, so it is refused;
    // "-9223372036854775808" has already returned above.
    if (value == kMin) {
        return std::nullopt;
    }
    return -value;
}

qint64 idParameter(const RouteState& state, const QString& name) {
    // A missing parameter reads as an empty string, which parseId rejects, so it throws too.
    const QString text = state.pathParameters.value(name);
    const std::optional<qint64> id = parseId(text);
    if (!id) {
        throw RouteError(QStringLiteral("The parameter \"%1\" of the location %2 is not an id: %3")
                             .arg(name, state.location, text));
    }
    return *id;
}

}  // namespace vrouter
