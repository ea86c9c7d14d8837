#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <QSet>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/stream.h"
#include "platform/async/when_finished.h"
#include "platform/sqlite/connection.h"
#include "platform/sqlite/database_worker.h"
#include "platform/sqlite/session.h"
#include "platform/sqlite/table_update.h"

namespace vsql {

struct OpeningDetails {
    int storedVersion = 0;  // 0: a new file
    int newVersion = 0;
    bool wasCreated() const { return storedVersion == 0; }
};

struct DatabaseOptions {
    // Runs on the worker at the first statement; returns the file path. A throw fails the
    // database for good: every later statement fails with the same error.
    std::function<QString()> resolvePath;
    int schemaVersion = 1;
    std::function<void(Session&)> onCreate;
    std::function<void(Session&, int from, int to)> onUpgrade;
    std::function<void(Session&, const OpeningDetails&)> beforeOpen;
    QVector<UpdateRule> updateRules;
    // Seam for tests: sees every statement's text, on the worker thread.
    std::function<void(const QString&)> statementObserver;
};

class LiveQueryBase {
  public:
    virtual ~LiveQueryBase() = default;
    virtual bool readsAny(const QSet<QString>& tables) const = 0;
    virtual void rerun() = 0;
    virtual void stop() = 0;
};

// A database file reached through one connection on a worker thread of its own, opened at
// the first statement of any kind. Units of work run there one at a time in arrival order;
// their change reports come back to this (UI) thread, where they re-run the live queries.
class Database : public QObject {
  public:
    explicit Database(DatabaseOptions options, QObject* parent = nullptr);
    ~Database() override;

    // Runs a unit of work on the worker. Reports are applied before the future's continuations
    // (with a context on this thread) run.
    template <class T>
    QFuture<T> run(std::function<T(Session&)> unit);

    template <class T>
    QFuture<T> transaction(std::function<T(Session&)> unit) {
        return run<T>([unit = std::move(unit)](Session& s) -> T {
            return s.transaction([&]() -> T { return unit(s); });
        });
    }
    QFuture<void> batch(std::function<void(Session&)> unit);
    QFuture<void> execute(const QString& sql, QVector<SqlValue> args = {});
    QFuture<ResultSet> select(const QString& sql, QVector<SqlValue> args = {});

    // A query that runs when first listened to and again after every report that names one of
    // the tables it reads. Runs never overlap: a report during a run makes it run once more.
    template <class T>
    vasync::Stream<T> watch(QSet<QString> readSet, std::function<T(Session&)> query);

    // Whether another connection on the file (another copy of the program) has committed since
    // the last look, or since the opening; when one has, re-runs every live query as if each of
    // its tables had been reported, before the future finishes. A database not opened yet, or
    // closed, has nothing to look at: false.
    QFuture<bool> checkForOutsideChanges();

    // Stops every live query, then closes the connection once any opening in progress ended.
    QFuture<void> close();
    bool isClosed() const { return closed_; }

    // Extends the report along the update rules and re-runs the live queries that read one of
    // its tables.
    void notifyUpdates(const TableUpdates& updates);
    // Every extended report, for whoever wants to see them.
    vasync::Stream<TableUpdates> tableUpdates() const {
        return vasync::Stream<TableUpdates>(updates_);
    }

    void registerQuery(LiveQueryBase* query) { queries_.insert(query); }
    void unregisterQuery(LiveQueryBase* query) { queries_.remove(query); }
    int liveQueryCount() const { return static_cast<int>(queries_.size()); }

    // Units of every database sent and not yet delivered back to the UI thread; lets tests
    // wait for the database to settle instead of guessing a delay.
    static int unitsInFlight() { return unitsInFlight_; }

  private:
    // Queues a job on the worker, counted in unitsInFlight() until its deliveries have run.
    void post(std::function<void()> job);
    void dispatch(std::function<void(Session&)> body,
                  std::function<void(std::exception_ptr)> complete);
    void rerunLiveQueries();
    void ensureOpen();  // worker thread
    void runOpeningSteps(Connection& connection);
    static std::exception_ptr closedError();

    static std::atomic<int> unitsInFlight_;
    DatabaseOptions options_;
    bool closed_ = false;
    QSet<LiveQueryBase*> queries_;
    std::shared_ptr<vasync::StreamSource<TableUpdates>> updates_;
    std::unique_ptr<DatabaseWorker> worker_;
    // Worker-thread state.
    std::unique_ptr<Connection> connection_;
    std::exception_ptr stickyError_;
    bool workerClosed_ = false;
    qint64 dataVersion_ = 0;  // at the opening or the last look for outside changes
};

template <class T>
class LiveQuery : public vasync::StreamSource<T>, public LiveQueryBase {
  public:
    LiveQuery(Database* db, QSet<QString> readSet, std::function<T(Session&)> query)
        : db_(db), reads_(std::move(readSet)), query_(std::move(query)) {}
    ~LiveQuery() override {
        if (db_) {
            db_->unregisterQuery(this);
        }
    }

    bool readsAny(const QSet<QString>& tables) const override { return reads_.intersects(tables); }

    void rerun() override {
        if (!db_ || stopped_) {
            return;
        }
        if (running_) {
            dirty_ = true;
            return;
        }
        running_ = true;
        std::weak_ptr<vasync::StreamSource<T>> weak = this->weak_from_this();
        vasync::whenFinished(db_->run<T>(query_), db_.data(), [weak](QFuture<T> f) {
            auto locked = weak.lock();
            if (!locked) {
                return;
            }
            auto* self = static_cast<LiveQuery*>(locked.get());
            self->running_ = false;
            if (self->stopped_ || self->listenerCount() == 0) {
                self->dirty_ = false;
                return;
            }
            try {
                T value = f.result();
                self->emitData(value);
            } catch (...) {
                self->emitError(std::current_exception());
            }
            if (self->dirty_ && self->listenerCount() > 0 && !self->stopped_) {
                self->dirty_ = false;
                self->rerun();
            }
        });
    }

    void stop() override { stopped_ = true; }
    bool isRunning() const { return running_; }

  protected:
    void onListen() override {
        if (!db_ || stopped_) {
            return;
        }
        db_->registerQuery(this);
        rerun();
    }
    void onCancel() override {
        if (db_) {
            db_->unregisterQuery(this);
        }
        dirty_ = false;
    }

  private:
    QPointer<Database> db_;
    QSet<QString> reads_;
    std::function<T(Session&)> query_;
    bool running_ = false;
    bool dirty_ = false;
    bool stopped_ = false;
};

template <class T>
QFuture<T> Database::run(std::function<T(Session&)> unit) {
    auto promise = std::make_shared<QPromise<T>>();
    QFuture<T> future = promise->future();
    promise->start();
    if (closed_) {
        promise->setException(closedError());
        promise->finish();
        return future;
    }
    if constexpr (std::is_void_v<T>) {
        dispatch([unit = std::move(unit)](Session& s) { unit(s); },
                 [promise](std::exception_ptr e) {
                     if (e) {
                         promise->setException(e);
                     }
                     promise->finish();
                 });
    } else {
        auto result = std::make_shared<std::optional<T>>();
        dispatch([unit = std::move(unit), result](Session& s) { result->emplace(unit(s)); },
                 [promise, result](std::exception_ptr e) {
                     if (e) {
                         promise->setException(e);
                     } else {
                         promise->addResult(std::move(**result));
                     }
                     promise->finish();
                 });
    }
    return future;
}

template <class T>
vasync::Stream<T> Database::watch(QSet<QString> readSet, std::function<T(Session&)> query) {
    return vasync::Stream<T>(
        std::make_shared<LiveQuery<T>>(this, std::move(readSet), std::move(query)));
}

}  // namespace vsql
