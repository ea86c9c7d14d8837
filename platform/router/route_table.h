#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/router/route_state.h"

namespace vrouter {

struct RouteMatch {
    qsizetype routeIndex = -1;
    RouteState state;
};

// Path patterns matched in order against the whole path of a location; the first match wins.
class RouteTable {
  public:
    // Throws std::invalid_argument for a pattern that is not "/" or "/segment/...", has an empty
    // segment, an unnamed parameter, or a parameter name twice.
    explicit RouteTable(const QStringList& patterns);

    std::optional<RouteMatch> match(const QString& location) const;

    // The location split into path and query, with no route matched.
    static RouteState parseLocation(const QString& location);

  private:
    struct Segment {
        QString text;
        bool parameter = false;
    };
    struct Pattern {
        QString path;
        QList<Segment> segments;
    };

    static Pattern compile(const QString& pattern);

    QList<Pattern> patterns_;
};

}  // namespace vrouter
