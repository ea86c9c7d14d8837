/*
 * Generic helpers that turn row records and companions into text, JSON, hashes and column maps,
 * and build records back from result rows. Each walks fields() with std::apply and a running index
 * into columns(), so a record's field order must match its column list. The detail overloads
 * choose by field type among qint64, bool, double, QString and std::optional of these, plus Value
 * for text. Reading NULL into a non-optional field throws MappingError. mapRow looks each column
 * up by name per row, while mapRows resolves positions once from the first row.
 */
#pragma once

#include <QHash>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <tuple>

#include "platform/sqlite/result_set.h"
#include "platform/sqlite/sqlite_error.h"
#include "platform/sqlite/table_info.h"
#include "platform/sqlite/value.h"

// Generic operations of row records and companions. A row record declares
//   static constexpr const char* kName; static const QVector<vsql::ColumnInfo>& columns();
//   auto fields() / auto fields() const   (std::tie of its fields in column order)
// and a companion the same with `vsql::Value<T>` fields.

namespace vsql {

// Only checks that the members exist; the tuple from fields() lining up with columns() is not
// checked.
template <class R>
concept RowRecord = requires(R r, const R cr) {
    { R::kName } -> std::convertible_to<const char*>;
    R::columns();
    r.fields();
    cr.fields();
};

using ColumnMap = QList<QPair<QString, SqlValue>>;

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

inline QString fieldText(qint64 v) {
    return QString::number(v);
}
inline QString fieldText(bool v) {
    return v ? QStringLiteral("true") : QStringLiteral("false");
}
inline QString fieldText(double v) {
    return realText(v);
}
inline QString fieldText(const QString& v) {
    return v;
}
template <class T>
QString fieldText(const std::optional<T>& v) {
    return v ? fieldText(*v) : QStringLiteral("null");
}
template <class T>
QString fieldText(const Value<T>& v) {
    if (!v.present()) {
        return QStringLiteral("absent");
    }
    return fieldText(v.value());
}

inline QJsonValue fieldJson(qint64 v) {
    return QJsonValue(v);
}
inline QJsonValue fieldJson(bool v) {
    return QJsonValue(v);
}
inline QJsonValue fieldJson(double v) {
    return QJsonValue(v);
}
inline QJsonValue fieldJson(const QString& v) {
    return QJsonValue(v);
}
template <class T>
QJsonValue fieldJson(const std::optional<T>& v) {
    return v ? fieldJson(*v) : QJsonValue(QJsonValue::Null);
}

inline size_t fieldHash(qint64 v, size_t seed) {
    return ::qHash(v, seed);
}
inline size_t fieldHash(bool v, size_t seed) {
    return ::qHash(v, seed);
}
inline size_t fieldHash(double v, size_t seed) {
    return ::qHash(v, seed);
}
inline size_t fieldHash(const QString& v, size_t seed) {
    return ::qHash(v, seed);
}
template <class T>
size_t fieldHash(const std::optional<T>& v, size_t seed) {
    // A null optional mixes the hash of -1 into the seed instead of a field hash.
    return v ? fieldHash(*v, seed) : ::qHash(-1, seed);
}

template <class T>
T convert(const SqlValue& v, const ColumnInfo& c) {
    if constexpr (std::is_same_v<T, qint64>) {
        // A Boolean column read into an integer field goes through toBool, so it yields only 0 or
        // 1.
        return c.kind == ValueKind::Boolean ? static_cast<qint64>(v.toBool()) : v.toInt();
    } else if constexpr (std::is_same_v<T, bool>) {
        return v.toBool();
    } else if constexpr (std::is_same_v<T, double>) {
        return v.toReal();
    } else {
        // Any other field type fails at compile time here.
        static_assert(std::is_same_v<T, QString>);
        return v.toText();
    }
}

template <class F>
void assignField(F& field, const SqlValue& v, const ColumnInfo& c) {
    if constexpr (IsOptional<F>::value) {
        if (v.isNull()) {
            field.reset();
        } else {
            field = convert<typename F::value_type>(v, c);
        }
    } else {
        // Only non-optional fields reject NULL; an optional one is reset instead.
        if (v.isNull()) {
            throw MappingError(
                QStringLiteral("Row of \"%1\" has no value for the non-nullable column \"%2\"")
                    .arg(c.table, c.name));
        }
        field = convert<F>(v, c);
    }
}

}  // namespace detail

// "Family(id: 1, headName: ..., ...)".
template <class R>
QString recordText(const R& r) {
    const auto& cols = R::columns();
    QStringList parts;
    int i = 0;
    // The comma fold runs left to right, so i advances in column order with the fields.
    std::apply(
        [&](const auto&... f) {
            ((parts << cols[i++].member + QLatin1String(": ") + detail::fieldText(f)), ...);
        },
        r.fields());
    QString text = QString::fromUtf8(R::kName) + QLatin1Char('(') + parts.join(QLatin1String(", "));
    // Appended only when the record type has a rowid member; it is not part of fields().
    if constexpr (requires { r.rowid; }) {
        text += QLatin1String(", rowid: ") + detail::fieldText(r.rowid);
    }
    return text + QLatin1Char(')');
}

// Column name to value for every field; a record's none fields are left out.
template <class R>
ColumnMap recordColumnMap(const R& r) {
    const auto& cols = R::columns();
    ColumnMap map;
    int i = 0;
    auto add = [&](const auto& f) {
        const ColumnInfo& c = cols[i++];
        using F = std::decay_t<decltype(f)>;
        // An empty optional adds no entry, so the map holds fewer pairs than columns, unlike the
        // JSON, which stores null.
        if constexpr (detail::IsOptional<F>::value) {
            if (f) {
                map.append({c.name, SqlValue(*f)});
            }
        } else {
            map.append({c.name, SqlValue(f)});
        }
    };
    std::apply([&](const auto&... f) { (add(f), ...); }, r.fields());
    return map;
}

template <class R>
QJsonObject recordJson(const R& r) {
    const auto& cols = R::columns();
    QJsonObject json;
    int i = 0;
    std::apply(
        [&](const auto&... f) { ((json.insert(cols[i++].member, detail::fieldJson(f))), ...); },
        r.fields());
    return json;
}

template <class R>
size_t recordHash(const R& r, size_t seed) {
    // Each field replaces the seed with its hash XOR the old seed shifted left by one, so swapping
    // two field values usually changes the result.
    std::apply([&](const auto&... f) { ((seed = detail::fieldHash(f, seed) ^ (seed << 1)), ...); },
               r.fields());
    return seed;
}

// Per column: absent or the value to write.
template <class C>
CompanionValues companionValues(const C& c) {
    CompanionValues values;
    // One slot per field, in field order, so index i in values matches columns()[i] below.
    values.reserve(static_cast<int>(std::tuple_size_v<decltype(c.fields())>));
    std::apply([&](const auto&... f) { (values.append(f.sql()), ...); }, c.fields());
    return values;
}

// Column name to value for each present field, in field order.
template <class C>
ColumnMap companionColumnMap(const C& c) {
    const auto& cols = C::columns();
    const CompanionValues values = companionValues(c);
    ColumnMap map;
    for (int i = 0; i < values.size(); ++i) {
        // Absent values are skipped, so the map lists only the columns the companion sets.
        if (values[i]) {
            map.append({cols[i].name, *values[i]});
        }
    }
    return map;
}

// Builds a record from a result row, looking each column up under "prefix.name" (or the
// plain name without a prefix).
template <class R>
R mapRow(const ResultRow& row, const QString& prefix = {}) {
    const auto& cols = R::columns();
    R r;
    int i = 0;
    auto assign = [&](auto& f) {
        const ColumnInfo& c = cols[i++];
        detail::assignField(
            f, row.value(prefix.isEmpty() ? c.name : prefix + QLatin1Char('.') + c.name), c);
    };
    std::apply([&](auto&... f) { (assign(f), ...); }, r.fields());
    return r;
}

// Maps every row, resolving the column positions once for the whole result.
template <class R>
QVector<R> mapRows(const ResultSet& rows, const QString& prefix = {}) {
    QVector<R> out;
    // Returns before reading first(), which an empty result does not have.
    if (rows.isEmpty()) {
        return out;
    }
    const auto& cols = R::columns();
    QVector<int> positions;
    positions.reserve(cols.size());
    for (const ColumnInfo& c : cols) {
        // Positions come from the first row's columns, on the assumption that all rows share them;
        // a missing name gives -1, which at() reads as NULL.
        positions.append(rows.first().columns()->indexOf(
            prefix.isEmpty() ? c.name : prefix + QLatin1Char('.') + c.name));
    }
    out.reserve(rows.size());
    for (const ResultRow& row : rows) {
        R r;
        int i = 0;
        auto assign = [&](auto& f) {
            // The index is raised after the lookup because it serves both positions and cols.
            detail::assignField(f, row.at(positions[i]), cols[i]);
            ++i;
        };
        std::apply([&](auto&... f) { (assign(f), ...); }, r.fields());
        out.append(std::move(r));
    }
    return out;
}

}  // namespace vsql
