#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace vasync {

// How a failure is worded when it is shown: its whole text form, or without the leading
// "Exception: " that rule failures carry.
enum class FailureForm { Whole, Message };

namespace detail {

template <class Body, class Args, std::size_t... I>
constexpr bool takesLeading(std::index_sequence<I...>) {
    return std::is_invocable_v<Body&, std::tuple_element_t<I, Args>...>;
}

template <class Body, class Args, std::size_t... I>
void callWith(Body& body, Args& args, std::index_sequence<I...>) {
    body(std::get<I>(args)...);
}

// Calls body with as many of the leading arguments as it takes.
template <std::size_t N, class Body, class Args>
void callWithLeading(Body& body, Args& args) {
    if constexpr (takesLeading<Body, Args>(std::make_index_sequence<N>{})) {
        callWith(body, args, std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the handler takes no leading run of the signal's arguments");
        if constexpr (N > 0) {
            callWithLeading<N - 1>(body, args);
        }
    }
}

}  // namespace detail

// Runs the asynchronous actions of one screen behind one busy flag, and behind a flag of each
// Action a run names. Each action continues on the UI thread once its future has finished,
// unless the widget that owns it is gone by then; a failure of the future, or anything its
// success step throws, is shown through the sink, the action's failure prefix before the text.
// The flag is set while any action runs and is cleared on every path: success, failure, owner
// gone.
class ActionRunner : public QObject {
    Q_OBJECT
  public:
    // One of the screen's actions (an export, a start): the runs and guarded steps started
    // under it share a busy flag of their own. The flag is set from the start of its first run
    // until the steps of its last one have run, so a run that a success step starts under the
    // same action keeps it set; it is cleared on every path, as the runner's flag is.
    class Action {
      public:
        Action() = default;
        bool operator==(const Action& other) const { return id_ == other.id_; }
        bool operator!=(const Action& other) const { return id_ != other.id_; }

      private:
        friend class ActionRunner;
        explicit Action(int id) : id_(id) {}
        int id_ = 0;
    };

    using ShowFailure = std::function<void(QObject* owner, const QString& text)>;
    // Words the line a failure is shown with, from the action's prefix, the failure's text
    // under the runner's form and the failure itself.
    using WordFailure = std::function<QString(const QString& prefix, const QString& text,
                                              const std::exception_ptr& error)>;

    ActionRunner(QObject* parent, ShowFailure showFailure, FailureForm form = FailureForm::Message);

    bool isBusy() const { return running_ > 0; }
    FailureForm failureForm() const { return form_; }

    // A new action of this runner, idle.
    Action newAction() { return Action(++lastAction_); }
    bool isBusy(Action action) const { return actionRuns_.value(action.id_) > 0; }
    // Calls onChange(busy) on the context each time the action's flag changes; what it throws
    // is shown as the context's failure.
    template <class F>
    QMetaObject::Connection onBusyChanged(Action action, QObject* context, F onChange) {
        return connect(this, &ActionRunner::actionBusyChanged, context,
                       [this, action, context, onChange = std::move(onChange)](
                           ActionRunner::Action changed, bool busy) mutable {
                           if (changed == action) {
                               guard(context, [&] { onChange(busy); });
                           }
                       });
    }

    // Without a wording the line is the prefix followed by the failure's text.
    void setFailureWording(WordFailure wording) { wording_ = std::move(wording); }

    // onSuccess takes the future's result (nothing for QFuture<void>). onFailure, when given,
    // runs after a failure has been shown, for a step that must follow either way.
    template <class T, class Success>
    void run(const QFuture<T>& future, QObject* owner, Success onSuccess,
             const QString& failurePrefix = QString(), std::function<void()> onFailure = {}) {
        run(Action(), future, owner, std::move(onSuccess), failurePrefix, std::move(onFailure));
    }
    // As run, under the action's own flag too.
    template <class T, class Success>
    void run(Action action, const QFuture<T>& future, QObject* owner, Success onSuccess,
             const QString& failurePrefix = QString(), std::function<void()> onFailure = {}) {
        runShowing(action, future, owner, std::move(onSuccess), failurePrefix,
                   std::move(onFailure));
    }

    // As run, for an action whose failure the screen does not show: onFailure runs instead.
    // What onSuccess throws is still shown.
    template <class T, class Success>
    void runQuietly(const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void()> onFailure = {}) {
        runQuietly(Action(), future, owner, std::move(onSuccess), std::move(onFailure));
    }
    template <class T, class Success>
    void runQuietly(Action action, const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void()> onFailure = {}) {
        runShowing(action, future, owner, std::move(onSuccess), std::nullopt, std::move(onFailure));
    }

    // For an action whose every failure the screen reports in its own way: the failure of the
    // future, or what onSuccess throws, goes to onFailure and nothing is shown; what onFailure
    // throws is shown. Without onFailure the failure is dropped.
    template <class T, class Success>
    void runHandled(const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void(std::exception_ptr)> onFailure) {
        runHandled(Action(), future, owner, std::move(onSuccess), std::move(onFailure));
    }
    template <class T, class Success>
    void runHandled(Action action, const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::function<void(std::exception_ptr)> onFailure);

    // Runs a handler's body now, showing what it throws as the owner's failure.
    template <class F>
    void guard(QObject* owner, F&& body, const QString& failurePrefix = QString()) {
        const QPointer<ActionRunner> standing(this);
        try {
            std::forward<F>(body)();
        } catch (...) {
            // A body that closed the screen took the runner with it: nothing is left to show on.
            if (standing) {
                fail(owner, failurePrefix, std::current_exception());
            }
        }
    }
    // As guard, with the action's flag set while the body runs.
    template <class F>
    void guard(Action action, QObject* owner, F&& body, const QString& failurePrefix = QString()) {
        const QPointer<ActionRunner> standing(this);
        begin(action);
        guard(owner, std::forward<F>(body), failurePrefix);
        if (standing) {
            end(false);
            end(action, false);
        }
    }

    // A handler, for a connection or a callback, that runs body as guard does. It passes body
    // the arguments it is called with, or as many of the leading ones as body takes; once the
    // runner is gone it does nothing.
    template <class Body>
    auto guarded(QObject* owner, Body body, const QString& failurePrefix = QString()) {
        return [runner = QPointer<ActionRunner>(this), owner, body = std::move(body),
                failurePrefix](const auto&... args) mutable {
            if (!runner) {
                return;
            }
            auto held = std::forward_as_tuple(args...);
            runner->guard(
                owner, [&] { detail::callWithLeading<sizeof...(args)>(body, held); },
                failurePrefix);
        };
    }

    // Connects the sender's signal to a guarded handler of body on the owner.
    template <class Sender, class Signal, class Body>
    QMetaObject::Connection connectGuarded(const Sender* sender, Signal signal, QObject* owner,
                                           Body body, const QString& failurePrefix = QString()) {
        return connect(sender, signal, owner, guarded(owner, std::move(body), failurePrefix));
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
    // One action's flag; onBusyChanged listens to one action.
    void actionBusyChanged(vasync::ActionRunner::Action action, bool busy);

  private:
    struct Pending {
        bool settled = false;
        // Dropped once the action settles, so a long-lived owner does not gather one per run.
        QMetaObject::Connection ownerGone;
    };

    // Without a failurePrefix the failure is not shown.
    template <class T, class Success>
    void runShowing(Action action, const QFuture<T>& future, QObject* owner, Success onSuccess,
                    std::optional<QString> failurePrefix, std::function<void()> onFailure);
    // Holds the busy flags until the future has finished, then calls settle(owner, future) on
    // this thread, unless the owner is gone by then; the action's flag stays set until settle
    // has returned.
    template <class T, class Settle>
    void follow(Action action, const QFuture<T>& future, QObject* owner, Settle settle);

    void begin(Action action);
    // Ends one run; emits only while the runner's owner chain still stands.
    void end(bool quiet);
    void end(Action action, bool quiet);
    bool isTornDownWith(const QObject* owner) const;

    ShowFailure showFailure_;
    WordFailure wording_;
    FailureForm form_;
    int running_ = 0;
    int lastAction_ = 0;
    // Runs in flight per action, by its id; an action with none has no entry.
    QHash<int, int> actionRuns_;
};

template <class T, class Settle>
void ActionRunner::follow(Action action, const QFuture<T>& future, QObject* owner, Settle settle) {
    auto pending = std::make_shared<Pending>();
    QPointer<QObject> guardedOwner(owner);
    begin(action);
    if (owner && owner != this) {
        pending->ownerGone =
            connect(owner, &QObject::destroyed, this, [this, pending, owner, action] {
                if (!pending->settled) {
                    pending->settled = true;
                    const bool quiet = isTornDownWith(owner);
                    end(quiet);
                    end(action, quiet);
                }
            });
    }
    auto* watcher = new QFutureWatcher<T>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, action, watcher, pending, guardedOwner, settle = std::move(settle)]() mutable {
                watcher->deleteLater();
                if (pending->settled) {
                    return;
                }
                pending->settled = true;
                disconnect(pending->ownerGone);
                end(false);
                const QPointer<ActionRunner> standing(this);
                if (guardedOwner) {
                    settle(guardedOwner, watcher->future());
                }
                // A step that closed the screen took the runner and its flags with it.
                if (standing) {
                    end(action, false);
                }
            });
    watcher->setFuture(future);
}

template <class T, class Success>
void ActionRunner::runShowing(Action action, const QFuture<T>& future, QObject* owner,
                              Success onSuccess, std::optional<QString> failurePrefix,
                              std::function<void()> onFailure) {
    follow(
        action, future, owner,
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
            const QPointer<ActionRunner> runner(this);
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
                if (runner) {
                    fail(standing, QString(), std::current_exception());
                }
            }
        });
}

template <class T, class Success>
void ActionRunner::runHandled(Action action, const QFuture<T>& future, QObject* owner,
                              Success onSuccess,
                              std::function<void(std::exception_ptr)> onFailure) {
    follow(action, future, owner,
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
               const QPointer<ActionRunner> runner(this);
               try {
                   onFailure(error);
               } catch (...) {
                   if (runner) {
                       fail(standing, QString(), std::current_exception());
                   }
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
