/*
 * Converts a stored SqlValue into the form a column reads. NULL turns into 0, 0.0, false or the
 * text "null", numbers convert across kinds, and texts either parse or fail with MappingError.
 * realText gives reals a text form that shows a fraction even when the value is whole.
 */
#include "platform/sqlite/sql_value.h"

#include <cmath>

#include "platform/sqlite/sqlite_error.h"

namespace vsql {

qint64 SqlValue::toInt() const {
    switch (type()) {
        case Type::Null:
            return 0;
        case Type::Integer:
            return std::get<qint64>(v_);
        case Type::Real:
            // This cuts toward zero: 2.9 reads as 2 and -2.9 as -2.
            return static_cast<qint64>(std::trunc(std::get<double>(v_)));
        case Type::Text: {
            bool ok = false;
            const QString t = std::get<QString>(v_).trimmed();
            // Integer parsing comes first, so a long integer text keeps every digit that a pass
            // through double would lose.
            const qint64 v = t.toLongLong(&ok);
            if (ok) {
                return v;
            }
            const double d = t.toDouble(&ok);
            // A text like "2.9" reads as 2. A non-finite result fails rather than being cast.
            if (ok && std::isfinite(d)) {
                return static_cast<qint64>(std::trunc(d));
            }
            throw MappingError(QStringLiteral("Cannot read \"%1\" as an integer").arg(t));
        }
        case Type::Blob:
            break;
    }
    throw MappingError(QStringLiteral("Cannot read a blob as an integer"));
}

double SqlValue::toReal() const {
    switch (type()) {
        case Type::Null:
            return 0.0;
        case Type::Integer:
            return static_cast<double>(std::get<qint64>(v_));
        case Type::Real:
            return std::get<double>(v_);
        case Type::Text: {
            bool ok = false;
            const QString t = std::get<QString>(v_).trimmed();
            const double d = t.toDouble(&ok);
            if (ok) {
                return d;
            }
            throw MappingError(QStringLiteral("Cannot read \"%1\" as a real").arg(t));
        }
        case Type::Blob:
            break;
    }
    throw MappingError(QStringLiteral("Cannot read a blob as a real"));
}

bool SqlValue::toBool() const {
    switch (type()) {
        case Type::Null:
            return false;
        case Type::Integer:
            return std::get<qint64>(v_) != 0;
        case Type::Real:
            return std::get<double>(v_) != 0.0;
        case Type::Text: {
            const QString t = std::get<QString>(v_).trimmed();
            // Only "0" and "false", in any case, read as false; "no" or "2" read as true.
            return !(t == QLatin1String("0") ||
                     t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0);
        }
        case Type::Blob:
            return true;
    }
    return true;
}

QString SqlValue::toText() const {
    switch (type()) {
        case Type::Null:
            return QStringLiteral("null");
        case Type::Integer:
            return QString::number(std::get<qint64>(v_));
        case Type::Real:
            return realText(std::get<double>(v_));
        case Type::Text:
            return std::get<QString>(v_);
        case Type::Blob:
            // Blob bytes are read as UTF-8.
            return QString::fromUtf8(std::get<QByteArray>(v_));
    }
    return {};
}

QString realText(double v) {
    // Below 1e15 a whole value converts to qint64 exactly, so 12.0 prints "12.0". Other values,
    // such as 12.5, take 17 significant digits, enough to read back the same double.
    if (std::isfinite(v) && v == std::trunc(v) && std::fabs(v) < 1e15) {
        return QString::number(static_cast<qint64>(v)) + QStringLiteral(".0");
    }
    return QString::number(v, 'g', 17);
}

}  // namespace vsql
