#pragma once

#include <exception>
#include <optional>
#include <utility>

namespace vasync {

// The value of a future or stream provider: loading, data or error. While reloading it keeps
// the previous data (and a previous error keeps the previous data too).
template <class T>
class AsyncValue {
  public:
    static AsyncValue loading() { return AsyncValue(); }
    static AsyncValue data(T value) {
        AsyncValue v;
        v.loading_ = false;
        v.value_ = std::move(value);
        return v;
    }
    static AsyncValue error(std::exception_ptr error, std::optional<T> previous = std::nullopt) {
        AsyncValue v;
        v.loading_ = false;
        v.error_ = std::move(error);
        v.value_ = std::move(previous);
        return v;
    }

    // The same value, marked as loading again, previous data and error kept.
    AsyncValue reloading() const {
        AsyncValue v = *this;
        v.loading_ = true;
        return v;
    }

    bool isLoading() const { return loading_; }
    bool hasValue() const { return value_.has_value(); }
    bool hasError() const { return static_cast<bool>(error_); }
    // Data without a newer error and not loading.
    bool isData() const { return !loading_ && !error_ && value_.has_value(); }
    const T& value() const { return *value_; }
    const std::optional<T>& valueOrNull() const { return value_; }
    const std::exception_ptr& error() const { return error_; }

  private:
    AsyncValue() = default;
    bool loading_ = true;
    std::optional<T> value_;
    std::exception_ptr error_;
};

}  // namespace vasync
