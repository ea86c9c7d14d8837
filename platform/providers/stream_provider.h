/*
 * Turns a stream into an AsyncValue element. A build marks the value loading, keeping the previous
 * data when there is some, creates the stream and listens to it; each data or error event goes
 * through onEvent, which changes the value inside its own operation. An exception from the create
 * function, or an invalid stream, becomes an error value. Teardown cancels the subscription and
 * drops the stream.
 */
#pragma once

#include "platform/async/async_value.h"
#include "platform/async/stream.h"
#include "platform/providers/element.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_definition.h"

#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

namespace vprov {

namespace detail {
template <class T>
class StreamElement;
}

// The latest event of a stream as an AsyncValue. The element listens to the stream for as long
// as its value lives; a rebuild listens to the new stream and keeps the previous data while
// loading.
template <class T>
class StreamProvider : public detail::ProviderDefinition<vasync::Stream<T>> {
  public:
    using Value = vasync::AsyncValue<T>;
    using Created = vasync::Stream<T>;
    using Element = detail::StreamElement<T>;
    using detail::ProviderDefinition<vasync::Stream<T>>::ProviderDefinition;
};

namespace detail {

template <class T>
class StreamElement final : public vprov::Element<vasync::AsyncValue<T>> {
    using Value = vasync::AsyncValue<T>;

  public:
    StreamElement(ProviderContainer& container, const StreamProvider<T>& provider)
        : vprov::Element<Value>(container, &provider, provider.name(), provider.options()),
          create_(provider.create()) {}
    ~StreamElement() override { teardown(); }

  private:
    void build(Ref& ref) override {
        // current() still holds the last value here because releaseValue keeps it, so a rebuild
        // shows reloading with the old data instead of plain loading.
        this->setValue(this->current() ? this->current()->reloading() : Value::loading());
        try {
            stream_ = create_(ref);
            // An invalid stream is turned into an error value by the catch below, like an
            // exception from the create function.
            if (!stream_.isValid()) {
                throw std::logic_error(std::string("no stream created by ") + this->name());
            }
        } catch (...) {
            this->setValue(Value::error(std::current_exception(), previousData()));
            return;
        }
        // The callbacks capture this; teardown, also run by the destructor, cancels the
        // subscription so no event reaches a destroyed element.
        subscription_ = stream_.listen([this](const T& value) { onEvent(Value::data(value)); },
                                       [this](const std::exception_ptr& error) {
                                           onEvent(Value::error(error, previousData()));
                                       });
    }

    void onEvent(Value next) {
        // Events arrive outside any container call, so the scope makes listeners and rebuilds run
        // once the change is done.
        OperationScope scope(this->container());
        this->changeValue(std::move(next));
    }

    std::optional<T> previousData() const {
        return this->current() ? this->current()->valueOrNull() : std::nullopt;
    }

    void teardown() override {
        subscription_.cancel();
        stream_ = {};
    }

    // Empty so that the last value survives going stale and the next build can carry its data
    // forward.
    void releaseValue() override {}

    typename StreamProvider<T>::Create create_;
    vasync::Stream<T> stream_;
    vasync::Subscription subscription_;
};

}  // namespace detail
}  // namespace vprov
