#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace vasync {

// A listener's handle. Cancels the listening when destroyed or when cancel() is called.
class Subscription {
  public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancel_(std::move(cancel)) {}
    Subscription(Subscription&& other) noexcept : cancel_(std::exchange(other.cancel_, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept {
        if (this != &other) {
            cancel();
            cancel_ = std::exchange(other.cancel_, nullptr);
        }
        return *this;
    }
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { cancel(); }

    void cancel() {
        if (auto c = std::exchange(cancel_, nullptr)) {
            c();
        }
    }
    bool active() const { return static_cast<bool>(cancel_); }

  private:
    std::function<void()> cancel_;
};

// A broadcast source of values and errors, used on the UI thread only. A listener that joins
// after a value was emitted receives the latest value (or error) on the next turn of the event
// loop. Subclasses learn when the first listener arrives and when the last one leaves.
template <class T>
class StreamSource : public std::enable_shared_from_this<StreamSource<T>> {
  public:
    using DataFn = std::function<void(const T&)>;
    using ErrorFn = std::function<void(const std::exception_ptr&)>;

    // A source that does not replay sends a late listener only what is emitted after it joined.
    explicit StreamSource(bool replayLatest = true) : replayLatest_(replayLatest) {}
    virtual ~StreamSource() = default;

    Subscription listen(DataFn onData, ErrorFn onError = {}) {
        auto listener =
            std::make_shared<Listener>(Listener{std::move(onData), std::move(onError), true});
        listeners_.push_back(listener);
        const bool first = listeners_.size() == 1;
        if (replayLatest_ && (latest_ || latestError_)) {
            std::weak_ptr<StreamSource> weakSelf = this->shared_from_this();
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weakSelf, listener] {
                    auto self = weakSelf.lock();
                    if (!self || !listener->active) {
                        return;
                    }
                    if (self->latestError_) {
                        if (listener->onError) {
                            listener->onError(self->latestError_);
                        }
                    } else if (self->latest_ && listener->onData) {
                        listener->onData(*self->latest_);
                    }
                },
                Qt::QueuedConnection);
        }
        if (first) {
            onListen();
        }
        // The subscription keeps the source alive: a stream lives as long as someone listens.
        std::shared_ptr<StreamSource> self = this->shared_from_this();
        return Subscription([self, listener] {
            listener->active = false;
            self->removeListener(listener);
        });
    }

    void emitData(const T& value) {
        latest_ = value;
        latestError_ = nullptr;
        for (const auto& l : snapshot()) {
            if (l->active && l->onData) {
                l->onData(value);
            }
        }
    }

    void emitError(const std::exception_ptr& error) {
        latestError_ = error;
        for (const auto& l : snapshot()) {
            if (l->active && l->onError) {
                l->onError(error);
            }
        }
    }

    int listenerCount() const { return static_cast<int>(listeners_.size()); }
    const std::optional<T>& latest() const { return latest_; }

  protected:
    virtual void onListen() {}
    virtual void onCancel() {}

  private:
    struct Listener {
        DataFn onData;
        ErrorFn onError;
        bool active;
    };

    std::vector<std::shared_ptr<Listener>> snapshot() const { return listeners_; }

    void removeListener(const std::shared_ptr<Listener>& listener) {
        std::erase(listeners_, listener);
        if (listeners_.empty()) {
            onCancel();
        }
    }

    std::vector<std::shared_ptr<Listener>> listeners_;
    bool replayLatest_;
    std::optional<T> latest_;
    std::exception_ptr latestError_;
};

// A shared handle to a stream source.
template <class T>
class Stream {
  public:
    Stream() = default;
    explicit Stream(std::shared_ptr<StreamSource<T>> source) : source_(std::move(source)) {}

    Subscription listen(typename StreamSource<T>::DataFn onData,
                        typename StreamSource<T>::ErrorFn onError = {}) const {
        return source_->listen(std::move(onData), std::move(onError));
    }
    bool isValid() const { return static_cast<bool>(source_); }
    const std::shared_ptr<StreamSource<T>>& source() const { return source_; }

  private:
    std::shared_ptr<StreamSource<T>> source_;
};

}  // namespace vasync
