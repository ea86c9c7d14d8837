#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vasync {

// How a failure is worded when it is shown: its whole text form, or without the leading
// "Exception: " that rule failures carry.
enum class FailureForm { Whole, Message };

// Runs the asynchronous actions of one screen behind one busy flag. Each action continues on
// the UI thread once its future has finished, unless the widget that owns it is gone by then;
// a failure of the future, or anything its success step throws, is shown through the sink,
// the action's failure prefix before the text. The flag is set while any action runs and is
// cleared on every path: success, failure, owner gone.
class ActionRunner : public QObject {
    Q_OBJECT
  public:
    using ShowFailure = std::function<void(QObject* owner, const QString& text)>;
    // Words the line a failure is shown with, from the action's prefix, the failure's text
    // under the runner's form and the failure itself.
    using WordFailure = std::function<QString(const QString& prefix, const QString& text,
                                              const std::exception_ptr& error)>;

    ActionRunner(QObject* parent, ShowFailure showFailure, FailureForm form = FailureForm::Message);

    bool isBusy() const { return running_ > 0; }
    FailureForm failureForm() const { return form_; }

    // Without a wording the line is the prefix followed by the failure's text.
    void setFailureWording(WordFailure wording) { wording_ = std::move(wording); }

    // onSuccess takes the future's result (nothing for QFuture<void>). onFailure, when given,
    // runs after a failure has been shown, for a step that must follow either way.
    template <class T, class Success>
    void run(const QFuture<T>& future, QObject* owner, Success onSuccess,
             const QString& failurePrefix = QString(), std::function<void()> onFailure = {}) {
        runShowing(future, owner, std::move(onSuccess), failurePrefix, std::move(onFailure));
    }

    // As run, for an action whose failure the screen does not show: onFailure runs instead.
    // What onSuccess throws is still shown.
    template <class T, class Success>
    void runQuietly(const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void()> onFailure = {}) {
        runShowing(future, owner, std::move(onSuccess), std::nullopt, std::move(onFailure));
    }

    // For an action whose every failure the screen reports in its own way: the failure of the
    // future, or what onSuccess throws, goes to onFailure and nothing is shown; what onFailure
    // throws is shown. Without onFailure the failure is dropped.
    template <class T, class Success>
    void runHandled(const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void(std::exception_ptr)> onFailure);

    // Runs a handler's body now, showing what it throws as the owner's failure.
    template <class F>
    void guard(QObject* owner, F&& body, const QString& failurePrefix = QString()) {
        try {
            std::forward<F>(body)();
        } catch (...) {
            fail(owner, failurePrefix, std::current_exception());
        }
    }

    // Runs a handler's body now for a step whose failure is not shown; onFailure, when given,
    // runs in its place, and what that throws is dropped too.
    template <class F>
    void quietly(F&& body, const std::function<void()>& onFailure = {}) const noexcept {
        quietly(std::forward<F>(body),
                std::function<void(std::exception_ptr)>(
                    [&onFailure](const std::exception_ptr&) {
                        if (onFailure) {
                            onFailure();
                        }
                    }));
    }

    // As quietly, for a step that reports its failure in its own way: onFailure gets it.
    template <class F>
    void quietly(F&& body,
                 const std::function<void(std::exception_ptr)>& onFailure) const noexcept {
        std::exception_ptr error;
        try {
            std::forward<F>(body)();
            return;
        } catch (...) {
            error = std::current_exception();
        }
        if (onFailure) {
            try {
                onFailure(error);
            } catch (...) {
            }
        }
    }

    // The text a failure is shown with under this runner's form.
    QString failureTextOf(const std::exception_ptr& error) const;
    // The whole line a failure is shown with: as the wording puts it, else prefix + text.
    // Never throws.
    QString failureLineOf(const QString& prefix, const std::exception_ptr& error) const;
    // Shows the failure's line through the sink; never throws.
    void fail(QObject* owner, const QString& prefix, const std::exception_ptr& error) const;

  signals:
    void busyChanged(bool busy);

  private:
    struct Pending {
        bool settled = false;
        // Dropped once the action settles, so a long-lived owner does not gather one per run.
        QMetaObject::Connection ownerGone;
    };

    // Without a failurePrefix the failure is not shown.
    template <class T, class Success>
    void runShowing(const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::optional<QString> failurePrefix, std::function<void()> onFailure);
    // Holds the busy flag until the future has finished, then calls settle(owner, future) on
    // this thread, unless the owner is gone by then.
    template <class T, class Settle>
    void follow(const QFuture<T>& future, QObject* owner, Settle settle);

    void begin();
    // Ends one action; emits only while the runner's owner chain still stands.
    void end(bool quiet);
    bool isTornDownWith(const QObject* owner) const;

    ShowFailure showFailure_;
    WordFailure wording_;
    FailureForm form_;
    int running_ = 0;
};

template <class T, class Settle>
void ActionRunner::follow(const QFuture<T>& future, QObject* owner, Settle settle) {
    auto pending = std::make_shared<Pending>();
    QPointer<QObject> guardedOwner(owner);
    begin();
    if (owner && owner != this) {
        pending->ownerGone = connect(owner, &QObject::destroyed, this, [this, pending, owner] {
            if (!pending->settled) {
                pending->settled = true;
                end(isTornDownWith(owner));
            }
        });
    }
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, pending, guardedOwner, settle = std::move(settle)]() mutable {
                watcher->deleteLater();
                if (pending->settled) {
                    return;
                }
                pending->settled = true;
                disconnect(pending->ownerGone);
                end(false);
                if (!guardedOwner) {
                    return;
                }
                settle(guardedOwner, watcher->future());
            });
    watcher->setFuture(future);
}

template <class T, class Success>
void ActionRunner::runShowing(const QFuture<T>& future, QObject* owner, Success onSuccess,
                              std::optional<QString> failurePrefix,
                              std::function<void()> onFailure) {
    follow(
        future, owner,
        [this, onSuccess = std::move(onSuccess), failurePrefix, onFailure = std::move(onFailure)](
            const QPointer<QObject>& standing, QFuture<T> done) mutable {
            bool succeeded = false;
            try {
                if constexpr (std::is_void_v<T>) {
                    done.waitForFinished();
                } else {
                    (void)done.result();
                }
                succeeded = true;
            } catch (...) {
                if (failurePrefix) {
                    fail(standing, *failurePrefix, std::current_exception());
                }
            }
            try {
                if (succeeded) {
                    if constexpr (std::is_void_v<T>) {
                        onSuccess();
                    } else {
                        onSuccess(done.result());
                    }
                } else if (onFailure) {
                    onFailure();
                }
            } catch (...) {
                fail(standing, QString(), std::current_exception());
            }
        });
}

template <class T, class Success>
void ActionRunner::runHandled(const QFuture<T>& future, QObject* owner, Success onSuccess,
                              std::function<void(std::exception_ptr)> onFailure) {
    follow(future, owner,
           [this, onSuccess = std::move(onSuccess), onFailure = std::move(onFailure)](
               const QPointer<QObject>& standing, QFuture<T> done) mutable {
               std::exception_ptr error;
               try {
                   if constexpr (std::is_void_v<T>) {
                       done.waitForFinished();
                       onSuccess();
                   } else {
                       onSuccess(done.result());
                   }
                   return;
               } catch (...) {
                   error = std::current_exception();
               }
               if (!onFailure) {
                   return;
               }
               try {
                   onFailure(error);
               } catch (...) {
                   fail(standing, QString(), std::current_exception());
               }
           });
}

// The future `start` returns, or one that has failed with what `start` threw, so that a step
// that fails before its future exists takes the same failure path as one that fails later.
template <class T>
struct FutureValue;
template <class T>
struct FutureValue<QFuture<T>> {
    using type = T;
};

template <class F>
auto futureFrom(F&& start) -> decltype(start()) {
    try {
        return std::forward<F>(start)();
    } catch (...) {
        return QtFuture::makeExceptionalFuture<typename FutureValue<decltype(start())>::type>(
            std::current_exception());
    }
}

}  // namespace vasync
