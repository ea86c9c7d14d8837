#pragma once

#include <QMap>
#include <QString>

namespace vrouter {

// Where a page stands: the location asked for and what the router read from it.
struct RouteState {
    // As given to go or push, query included.
    QString location;
    // The location's path without query, fragment or trailing slash, still percent-encoded.
    QString path;
    // The matched route's path pattern; empty when no route matched.
    QString pattern;
    // Percent-decoded values of the pattern's ":name" segments.
    QMap<QString, QString> pathParameters;
    // Percent-decoded query values ('+' read as a space); of a repeated name the last one.
    QMap<QString, QString> queryParameters;
};

}  // namespace vrouter
