#pragma once

#include <QByteArray>
#include <QString>
#include <optional>
#include <variant>

namespace vsql {

// One value as SQLite stores it: NULL, integer, real, text or blob.
class SqlValue {
  public:
    enum class Type { Null, Integer, Real, Text, Blob };

    SqlValue() = default;
    SqlValue(std::nullopt_t) {}
    SqlValue(qint64 v) : v_(v) {}
    SqlValue(int v) : v_(static_cast<qint64>(v)) {}
    SqlValue(bool v) : v_(static_cast<qint64>(v ? 1 : 0)) {}
    SqlValue(double v) : v_(v) {}
    SqlValue(QString v) : v_(std::move(v)) {}
    SqlValue(const char* v) : v_(QString::fromUtf8(v)) {}
    SqlValue(QByteArray v) : v_(std::move(v)) {}
    template <class T>
    SqlValue(const std::optional<T>& v) {
        if (v) {
            *this = SqlValue(*v);
        }
    }

    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }

    // Conversions used when a column of that kind reads the value. Integers cut reals toward
    // zero and parse texts; a text that is not a number fails with an error.
    qint64 toInt() const;
    double toReal() const;
    bool toBool() const;
    // The value's own text form (a number in decimal, a text as is).
    QString toText() const;
    const QByteArray* blob() const { return std::get_if<QByteArray>(&v_); }
    const QString* text() const { return std::get_if<QString>(&v_); }

    bool operator==(const SqlValue& other) const { return v_ == other.v_; }

  private:
    std::variant<std::monostate, qint64, double, QString, QByteArray> v_;
};

// Text of a real with at least one fractional digit ("0.0", "12.5").
QString realText(double v);

}  // namespace vsql
