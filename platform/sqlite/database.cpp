/*
 * Runs every unit of work on one worker thread over one lazily opened connection, and hands
 * results, errors and change reports back to the UI thread. post queues a job and counts it in
 * unitsInFlight_; dispatch wraps a unit with opening, rollback of a transaction left open and
 * queued delivery of its change reports. ensureOpen resolves the path, opens and migrates on first
 * use, and keeps some opening failures as a sticky error. close stops live queries at once and
 * drops the connection later on the worker, so units queued before it still run. connection_,
 * stickyError_, workerClosed_ and dataVersion_ are touched only inside jobs run on the worker.
 */
#include "platform/sqlite/database.h"

#include <sqlite3.h>
#include <QCoreApplication>
#include <QMetaObject>
#include <QScopeGuard>

#include "platform/sqlite/sqlite_error.h"

namespace vsql {

// Shared by every Database and atomic because it is raised on the posting thread and lowered on
// the UI thread or the worker.
std::atomic<int> Database::unitsInFlight_ = 0;

Database::Database(DatabaseOptions options, QObject* parent)
    : QObject(parent),
      options_(std::move(options)),
      updates_(std::make_shared<vasync::StreamSource<TableUpdates>>(false)) {}

Database::~Database() {
    close();
    worker_.reset();  // lets the queued jobs end, then joins
}

std::exception_ptr Database::closedError() {
    return std::make_exception_ptr(
        DatabaseClosedError(QStringLiteral("The database has been closed")));
}

void Database::post(std::function<void()> job) {
    if (!worker_) {
        worker_ = std::make_unique<DatabaseWorker>();
    }
    // Raised before queuing, so a test polling unitsInFlight() never sees zero while a job is
    // still waiting.
    ++unitsInFlight_;
    worker_->post([job = std::move(job)] {
        // Posted after the reports and the promise's own deliveries, so a unit counts until
        // its continuations have run on the UI thread.
        auto finished = qScopeGuard([] {
            // Without an application object there is no event loop to deliver to, so the count
            // drops directly on the worker.
            if (QCoreApplication* app = QCoreApplication::instance()) {
                QMetaObject::invokeMethod(
                    app, [] { --unitsInFlight_; }, Qt::QueuedConnection);
            } else {
                --unitsInFlight_;
            }
        });
        job();
    });
}

void Database::dispatch(std::function<void(Session&)> body,
                        std::function<void(std::exception_ptr)> complete) {
    // Lets the queued report delivery tell whether the Database was destroyed before it ran.
    QPointer<Database> self(this);
    post([this, self, body = std::move(body), complete = std::move(complete)] {
        try {
            // An opening failure goes straight to complete and the body never runs, so each unit's
            // future carries the sticky or closed error.
            ensureOpen();
        } catch (...) {
            complete(std::current_exception());
            return;
        }
        Session session(*connection_);
        std::exception_ptr error;
        try {
            body(session);
        } catch (...) {
            error = std::current_exception();
        }
        // Checked even when the body threw, so an exception inside a transaction does not leave it
        // open.
        if (connection_->inTransaction()) {
            // Left open, it would take in every later unit's writes and commit none of them.
            try {
                connection_->execute(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            // The body's own error takes precedence; otherwise the unit fails as misuse, although
            // its writes are already rolled back.
            if (!error) {
                error = std::make_exception_ptr(SqliteError(
                    SQLITE_MISUSE, QStringLiteral("A unit of work ended in an open transaction")));
            }
        }
        if (!session.updates().isEmpty()) {
            // Queued before the promise finishes, so the live queries learn of the writes
            // before any continuation of the unit runs on the UI thread.
            QMetaObject::invokeMethod(
                this,
                [self, updates = session.updates()] {
                    if (self) {
                        self->notifyUpdates(updates);
                    }
                },
                Qt::QueuedConnection);
        }
        // Called after the report delivery is queued, which is what puts the live-query re-runs
        // ahead of the promise's continuations.
        complete(error);
    });
}

void Database::ensureOpen() {
    // Checked before the closed flag, so a database whose opening failed keeps reporting that
    // failure even after close.
    if (stickyError_) {
        std::rethrow_exception(stickyError_);
    }
    if (workerClosed_) {
        std::rethrow_exception(closedError());
    }
    if (connection_) {
        return;
    }
    QString path;
    try {
        if (!options_.resolvePath) {
            throw DatabaseClosedError(QStringLiteral("No database path"));
        }
        path = options_.resolvePath();
    } catch (...) {
        stickyError_ = std::current_exception();
        throw;
    }
    // A throw from open is not stored, unlike failures of resolvePath or of the opening steps, so
    // the next unit tries to open again.
    std::unique_ptr<Connection> connection = Connection::open(path);  // a failure here is retried
    connection->setObserver(options_.statementObserver);
    try {
        runOpeningSteps(*connection);
    } catch (...) {
        stickyError_ = std::current_exception();
        throw;
    }
    // Every commit of another connection before this point is seen by what runs from now on.
    dataVersion_ = connection->dataVersion();
    connection_ = std::move(connection);
}

QFuture<bool> Database::checkForOutsideChanges() {
    // Without a worker nothing was ever posted, so no connection can exist and the answer is false
    // without queuing anything.
    if (closed_ || !worker_) {
        return QtFuture::makeReadyFuture(false);
    }
    auto promise = std::make_shared<QPromise<bool>>();
    QFuture<bool> future = promise->future();
    promise->start();
    QPointer<Database> self(this);
    post([this, self, promise] {
        bool changed = false;
        try {
            // Not opened (or closed meanwhile): nothing was read that could be stale.
            if (connection_) {
                const qint64 version = connection_->dataVersion();
                // Stores the new version as the baseline and compares it with the old one: 3 then
                // 5 gives true and leaves 5 for the next look.
                changed = std::exchange(dataVersion_, version) != version;
            }
        } catch (...) {
            promise->setException(std::current_exception());
            promise->finish();
            return;
        }
        if (!changed) {
            promise->addResult(false);
            promise->finish();
            return;
        }
        // Re-runs happen on the UI thread before the promise finishes, so continuations of the
        // returned future see them already started.
        QMetaObject::invokeMethod(
            this,
            [self, promise] {
                if (self) {
                    self->rerunLiveQueries();
                }
                promise->addResult(true);
                promise->finish();
            },
            Qt::QueuedConnection);
    });
    return future;
}

void Database::rerunLiveQueries() {
    // Iterates a copy because a re-run may register or unregister queries; the contains check
    // skips any removed meanwhile.
    const auto queries = queries_;
    for (LiveQueryBase* q : queries) {
        if (queries_.contains(q)) {
            q->rerun();
        }
    }
}

void Database::runOpeningSteps(Connection& connection) {
    const ResultSet versionRows = connection.select(QStringLiteral("PRAGMA user_version;"));
    const int stored =
        versionRows.isEmpty() ? 0 : static_cast<int>(versionRows.first().at(0).toInt());
    const int target = options_.schemaVersion;
    Session session(connection);
    // Example: stored 0 calls only onCreate; stored 2 with target 4 calls onUpgrade(2, 4); stored
    // 5 with target 4 also calls onUpgrade(5, 4). beforeOpen runs in every case.
    if (stored == 0) {
        if (options_.onCreate) {
            options_.onCreate(session);
        }
    } else if (stored != target && options_.onUpgrade) {
        options_.onUpgrade(session, stored, target);
    }
    if (options_.beforeOpen) {
        options_.beforeOpen(session, OpeningDetails{stored, target});
    }
    if (stored != target) {
        // Written after all callbacks, so a throwing callback leaves the stored version unchanged.
        connection.execute(QStringLiteral("PRAGMA user_version = %1;").arg(target));
    }
}

QFuture<void> Database::batch(std::function<void(Session&)> unit) {
    return run<void>([unit = std::move(unit)](Session& s) { s.batch([&] { unit(s); }); });
}

QFuture<void> Database::execute(const QString& sql, QVector<SqlValue> args) {
    return run<void>([sql, args = std::move(args)](Session& s) { s.execute(sql, args); });
}

QFuture<ResultSet> Database::select(const QString& sql, QVector<SqlValue> args) {
    return run<ResultSet>(
        [sql, args = std::move(args)](Session& s) { return s.select(sql, args); });
}

QFuture<void> Database::close() {
    QPromise<void> done;
    QFuture<void> future = done.future();
    done.start();
    if (closed_) {
        done.finish();
        return future;
    }
    closed_ = true;
    // A copy is iterated, and the set is cleared afterwards, so no stopped query is re-run by a
    // later report.
    const auto queries = queries_;
    for (LiveQueryBase* q : queries) {
        q->stop();
    }
    queries_.clear();
    if (!worker_) {
        done.finish();
        return future;
    }
    // Moved into a shared pointer because the posted std::function must be copyable and QPromise
    // is move-only.
    auto promise = std::make_shared<QPromise<void>>(std::move(done));
    // Posted directly rather than through post, so it is not counted in unitsInFlight; it runs
    // after every unit already queued, which still find the connection.
    worker_->post([this, promise] {
        connection_.reset();
        workerClosed_ = true;
        promise->finish();
    });
    return future;
}

void Database::notifyUpdates(const TableUpdates& updates) {
    if (updates.isEmpty()) {
        return;
    }
    // Matching uses the tables of the extended report, so a rule can make a write to one table
    // re-run queries that read another.
    const TableUpdates extended = applyUpdateRules(updates, options_.updateRules);
    QSet<QString> tables;
    for (const TableUpdate& u : extended) {
        tables.insert(u.table);
    }
    const auto queries = queries_;
    for (LiveQueryBase* q : queries) {
        if (queries_.contains(q) && q->readsAny(tables)) {
            q->rerun();
        }
    }
    // Listeners get the extended report after the matching re-runs have been started.
    updates_->emitData(extended);
}

}  // namespace vsql
