/*
 * Builds from a T, from std::nullopt, or from a std::optional<T>, and is Absent when
 * default-built. present(), isNull() and value() read the state back. sql() turns it into the
 * write: Absent gives no SqlValue at all, Null gives a default-built SqlValue, and Present wraps
 * the value.
 */
#pragma once

#include <QString>
#include <optional>

#include "platform/sqlite/sql_value.h"

namespace vsql {

// One field of a companion: absent (left out of the write), present with NULL, or present
// with a value.
template <class T>
class Value {
  public:
    Value() = default;
    Value(T v) : state_(State::Present), v_(std::move(v)) {}
    Value(std::nullopt_t) : state_(State::Null) {}
    // An empty optional becomes Null, not Absent; v_ then holds T{} and is never read.
    Value(const std::optional<T>& v)
        : state_(v ? State::Present : State::Null), v_(v.value_or(T{})) {}
    // Takes any type that converts to T, such as a literal for a QString field; T itself and
    // nullopt are left out so they reach their own constructors.
    template <class U>
    requires(std::is_convertible_v<U, T> && !std::is_same_v<std::decay_t<U>, T> &&
             !std::is_same_v<std::decay_t<U>, std::nullopt_t>) Value(U&& v)
        : state_(State::Present), v_(std::forward<U>(v)) {}

    static Value absent() { return Value(); }
    static Value null() { return Value(std::nullopt); }

    bool present() const { return state_ != State::Absent; }
    bool isNull() const { return state_ == State::Null; }
    // The carried value (none when absent or NULL).
    std::optional<T> value() const {
        return state_ == State::Present ? std::optional<T>(v_) : std::nullopt;
    }

    std::optional<SqlValue> sql() const {
        switch (state_) {
            case State::Absent:
                return std::nullopt;
            case State::Null:
                return SqlValue();
            case State::Present:
                return SqlValue(v_);
        }
        // Not reached for any of the three states; it keeps every path of the function returning.
        return std::nullopt;
    }

    bool operator==(const Value& other) const {
        // v_ is compared only in the Present state, so two Null or two Absent values are equal
        // whatever v_ holds.
        return state_ == other.state_ && (state_ != State::Present || v_ == other.v_);
    }

  private:
    enum class State { Absent, Null, Present };
    State state_ = State::Absent;
    T v_{};
};

}  // namespace vsql
