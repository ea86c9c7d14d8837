#pragma once

#include "platform/async/async_value.h"
#include "platform/async/failure.h"
#include "platform/providers/element.h"
#include "platform/providers/provider_container.h"
#include "platform/providers/provider_definition.h"

#include <QCoreApplication>
#include <QException>
#include <QFuture>
#include <QFutureWatcher>
#include <exception>
#include <memory>

namespace vprov {

namespace detail {
template <class T>
class FutureElement;
}

// The outcome of one asynchronous computation as an AsyncValue: loading, then data or error (an
// exception from the create function or from the future). A rebuild starts loading again and
// keeps the previous data meanwhile.
template <class T>
class FutureProvider : public detail::ProviderDefinition<QFuture<T>> {
  public:
    using Value = vasync::AsyncValue<T>;
    using Created = QFuture<T>;
    using Element = detail::FutureElement<T>;
    using detail::ProviderDefinition<QFuture<T>>::ProviderDefinition;
};

namespace detail {

template <class T>
class FutureElement final : public vprov::Element<vasync::AsyncValue<T>> {
    using Value = vasync::AsyncValue<T>;

  public:
    FutureElement(ProviderContainer& container, const FutureProvider<T>& provider)
        : vprov::Element<Value>(container, &provider, provider.name(), provider.options()),
          create_(provider.create()) {}
    ~FutureElement() override { teardown(); }

  private:
    void build(Ref& ref) override {
        this->setValue(this->current() ? this->current()->reloading() : Value::loading());
        QFuture<T> future;
        try {
            future = create_(ref);
        } catch (...) {
            this->setValue(Value::error(std::current_exception(), previousData()));
            return;
        }
        pending_ = std::make_shared<char>(0);
        watcher_ = std::make_unique<QFutureWatcher<T>>();
        // Queued onto the application object, so that the watcher is never deleted inside its
        // own signal; the token drops a completion that belongs to an earlier build.
        QObject::connect(
            watcher_.get(), &QFutureWatcherBase::finished, QCoreApplication::instance(),
            [this, token = std::weak_ptr<char>(pending_), future] {
                if (token.lock()) {
                    complete(future);
                }
            },
            Qt::QueuedConnection);
        watcher_->setFuture(future);
    }

    void complete(QFuture<T> future) {
        watcher_.reset();
        pending_.reset();
        OperationScope scope(this->container());
        this->changeValue(outcome(future));
    }

    Value outcome(QFuture<T>& future) const {
        try {
            if (future.resultCount() == 0) {
                future.waitForFinished();  // rethrows the future's exception, if any
                throw vasync::Failure(QStringLiteral("The operation was canceled."));
            }
            return Value::data(future.result());
        } catch (const QUnhandledException& wrapped) {
            // QtConcurrent wraps what is not a QException; the error is the original one.
            return Value::error(
                wrapped.exception() ? wrapped.exception() : std::current_exception(),
                previousData());
        } catch (...) {
            return Value::error(std::current_exception(), previousData());
        }
    }

    std::optional<T> previousData() const {
        return this->current() ? this->current()->valueOrNull() : std::nullopt;
    }

    void teardown() override {
        pending_.reset();
        watcher_.reset();
    }

    void releaseValue() override {}

    typename FutureProvider<T>::Create create_;
    std::unique_ptr<QFutureWatcher<T>> watcher_;
    std::shared_ptr<char> pending_;
};

}  // namespace detail
}  // namespace vprov
