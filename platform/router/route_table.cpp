/*
 * Compiles route path patterns into literal and parameter segments and matches locations against
 * them. The constructor checks every pattern once, so a malformed one throws before any match.
 * parseLocation splits a location into its path and decoded query pairs. match then
 * percent-decodes each path segment and compares the segments with the compiled patterns in table
 * order. It returns the first pattern whose segment count and literals agree, together with its
 * captured parameters.
 */
#include "platform/router/route_table.h"

#include <QSet>
#include <QUrl>
#include <stdexcept>

namespace vrouter {

namespace {

// '+' becomes a space before percent-decoding, so "a+b" reads "a b" while "%2B" still decodes to a
// literal plus.
QString decode(QString text, bool plusIsSpace) {
    if (plusIsSpace) {
        text.replace(u'+', u' ');
    }
    return QUrl::fromPercentEncoding(text.toUtf8());
}

QStringList pathSegments(const QString& path) {
    // The root yields no segments. Any other path loses its leading '/' and is split, so "/a/b"
    // gives ["a", "b"] and "/a//b" gives an empty middle segment.
    if (path == QLatin1String("/")) {
        return {};
    }
    return path.mid(1).split(u'/');
}

[[noreturn]] void refuse(const QString& pattern, const char* reason) {
    throw std::invalid_argument("route pattern \"" + pattern.toStdString() + "\": " + reason);
}

}  // namespace

RouteTable::RouteTable(const QStringList& patterns) {
    patterns_.reserve(patterns.size());
    for (const QString& pattern : patterns) {
        patterns_.append(compile(pattern));
    }
}

RouteTable::Pattern RouteTable::compile(const QString& pattern) {
    if (!pattern.startsWith(u'/')) {
        refuse(pattern, "does not start with '/'");
    }
    Pattern compiled{pattern, {}};
    QSet<QString> names;
    for (const QString& segment : pathSegments(pattern)) {
        // Catches "//" and a trailing slash alike: "/a/" splits into ["a", ""].
        if (segment.isEmpty()) {
            refuse(pattern, "has an empty segment");
        }
        if (!segment.startsWith(u':')) {
            compiled.segments.append({segment, false});
            continue;
        }
        const QString name = segment.mid(1);
        if (name.isEmpty()) {
            refuse(pattern, "has a parameter without a name");
        }
        if (names.contains(name)) {
            refuse(pattern, "names a parameter twice");
        }
        names.insert(name);
        compiled.segments.append({name, true});
    }
    return compiled;
}

RouteState RouteTable::parseLocation(const QString& location) {
    RouteState state;
    state.location = location;
    const qsizetype hash = location.indexOf(u'#');
    const QString rest = hash < 0 ? location : location.left(hash);
    const qsizetype question = rest.indexOf(u'?');
    QString path = question < 0 ? rest : rest.left(question);
    // Drops trailing slashes but keeps the root itself, so "/a/b//?x=1" has the path "/a/b".
    while (path.size() > 1 && path.endsWith(u'/')) {
        path.chop(1);
    }
    state.path = path;
    if (question >= 0) {
        // Empty pairs from "&&" are skipped. A name without '=' gets an empty value, and insert
        // overwrites, so a repeated name keeps its last value.
        const QStringList pairs = rest.mid(question + 1).split(u'&', Qt::SkipEmptyParts);
        for (const QString& pair : pairs) {
            const qsizetype equals = pair.indexOf(u'=');
            const QString name = decode(equals < 0 ? pair : pair.left(equals), true);
            const QString value = equals < 0 ? QString() : decode(pair.mid(equals + 1), true);
            state.queryParameters.insert(name, value);
        }
    }
    return state;
}

std::optional<RouteMatch> RouteTable::match(const QString& location) const {
    RouteState state = parseLocation(location);
    // A location that does not start with '/', such as "a/b" or "?x=1", matches no route.
    if (!state.path.startsWith(u'/')) {
        return std::nullopt;
    }
    QStringList segments = pathSegments(state.path);
    for (QString& segment : segments) {
        // Segments are decoded only after splitting, so "%2F" puts a '/' inside a parameter value
        // without adding a segment.
        segment = decode(segment, false);
    }
    for (qsizetype i = 0; i < patterns_.size(); ++i) {
        const Pattern& pattern = patterns_.at(i);
        // Segment counts must agree, because a pattern matches the whole path and never a prefix.
        if (pattern.segments.size() != segments.size()) {
            continue;
        }
        QMap<QString, QString> parameters;
        bool matches = true;
        for (qsizetype s = 0; s < segments.size() && matches; ++s) {
            const Segment& expected = pattern.segments.at(s);
            if (expected.parameter) {
                // A parameter refuses an empty segment, so "/family//edit" does not match
                // "/family/:id/edit". Parameters collected from a pattern that fails are discarded
                // along with the map.
                matches = !segments.at(s).isEmpty();
                parameters.insert(expected.text, segments.at(s));
            } else {
                matches = expected.text == segments.at(s);
            }
        }
        if (matches) {
            state.pattern = pattern.path;
            state.pathParameters = std::move(parameters);
            return RouteMatch{i, std::move(state)};
        }
    }
    return std::nullopt;
}

}  // namespace vrouter
