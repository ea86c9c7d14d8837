/*
 * Tests how a Database behaves when other connections use the same file. OtherConnection drives a
 * raw sqlite3 handle. expectWaitsForTheOther opens a write transaction on that handle, starts a
 * write through the Database, waits until the statement observer sees it reach the engine, holds
 * for kHoldMs, and expects the write to be pending until the other connection commits. Further
 * tests run two Databases on one file in turns. They also check that checkForOutsideChanges reruns
 * live queries, watched through WatchedValues, only after another connection's commit, and not
 * after the database's own writes or when it is closed or was never opened.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>
#include <atomic>
#include <functional>
#include <future>
#include <string>
#include <utility>

#include "platform/sqlite/database.h"
#include "tests/platform/sqlite/sqlite_fixture.h"
#include "tests/support/async_wait.h"
#include "tests/support/failures.h"

using namespace vsql;
using testsupport::await;
using testsupport::failureOf;
using testsupport::waitUntil;

namespace {

// The text failureOf returns when nothing threw, compared with what failureIn reports.
const std::string kNoFailure = "<no failure>";

// Long enough for a write that does not wait to have failed already.
constexpr int kHoldMs = 200;

using Fixture = testsupport::SqliteFixture;
using testsupport::plainOptions;

// Another program's connection on the same file, straight through the engine.
class OtherConnection {
  public:
    explicit OtherConnection(const QString& path) {
        // SQLITE_OPEN_READWRITE without the create flag needs the file to exist already, which is
        // why each test has the Database open it before building this.
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
        // Its commit waits for the readers of the first connection to let go.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~OtherConnection() { sqlite3_close_v2(db_); }
    OtherConnection(const OtherConnection&) = delete;
    OtherConnection& operator=(const OtherConnection&) = delete;

    // Empty when the statement ran, else the engine's message.
    std::string exec(const char* sql) {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) == SQLITE_OK) {
            return {};
        }
        std::string message = error ? error : sqlite3_errmsg(db_);
        sqlite3_free(error);
        return message;
    }

  private:
    sqlite3* db_ = nullptr;
};

// Waits for the future and returns its failure as text, or kNoFailure when it finished without
// one.
std::string failureIn(QFuture<void> future) {
    return failureOf([&] { await(future); }).toStdString();
}

// Joins column v in id order with ", ", so an empty table gives an empty string.
std::string valuesOf(Database& db) {
    QStringList values;
    for (const ResultRow& row : await(db.select(QStringLiteral("SELECT v FROM t ORDER BY id")))) {
        values << row.at(0).toText();
    }
    return values.join(QLatin1String(", ")).toStdString();
}

// The write is sent while the other connection holds its transaction; once the write has
// reached the engine the other connection commits.
void expectWaitsForTheOther(const QString& path, std::atomic<bool>& armed, std::atomic<bool>& sent,
                            const std::function<QFuture<void>()>& write) {
    // BEGIN IMMEDIATE takes the write lock at once, and the insert below keeps it held until
    // COMMIT.
    OtherConnection other(path);
    ASSERT_EQ(other.exec("BEGIN IMMEDIATE"), "");
    ASSERT_EQ(other.exec("INSERT INTO t (v) VALUES ('other')"), "");
    // Raised only once the other transaction is open, so earlier statements are not mistaken for
    // the write being sent.
    armed = true;
    QFuture<void> future = write();
    ASSERT_TRUE(waitUntil([&] { return sent.load(); }));
    QThread::msleep(kHoldMs);
    EXPECT_FALSE(future.isFinished()) << "the write waits while the other transaction is open";
    ASSERT_EQ(other.exec("COMMIT"), "");
    // Once COMMIT returns, the waiting write is expected to finish without any failure.
    EXPECT_EQ(failureIn(future), kNoFailure);
}

}  // namespace

TEST(TwoConnections, AWriteWaitsForTheOtherConnectionsTransactionInsteadOfFailing) {
    Fixture fx;
    std::atomic<bool> armed = false;
    std::atomic<bool> sent = false;
    DatabaseOptions options = plainOptions(fx.path());
    // Only an INSERT after arming counts, so sent means the write reached the engine rather than
    // just being queued.
    options.statementObserver = [&](const QString& sql) {
        if (armed && sql.startsWith(QLatin1String("INSERT"))) {
            sent = true;
        }
    };
    Database db(options);
    await(db.select(QStringLiteral("SELECT 1")));

    expectWaitsForTheOther(fx.path(), armed, sent, [&] {
        return db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('mine')"));
    });
    // The other connection committed first, so its row has the lower id and comes first.
    EXPECT_EQ(valuesOf(db), "other, mine");
}

TEST(TwoConnections, ATransactionThatReadsBeforeItWritesWaitsToo) {
    Fixture fx;
    std::atomic<bool> armed = false;
    std::atomic<bool> sent = false;
    DatabaseOptions options = plainOptions(fx.path());
    // Any statement counts here, because the transaction's first statement is the read.
    options.statementObserver = [&](const QString&) {
        if (armed) {
            sent = true;
        }
    };
    Database db(options);
    await(db.select(QStringLiteral("SELECT 1")));

    expectWaitsForTheOther(fx.path(), armed, sent, [&] {
        return db.transaction<void>([](Session& s) {
            const qint64 before =
                s.select(QStringLiteral("SELECT COUNT(*) FROM t")).first().at(0).toInt();
            s.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"),
                      {QStringLiteral("after %1").arg(before)});
        });
    });
    // The count was read once the other transaction had committed.
    EXPECT_EQ(valuesOf(db), "other, after 1");
}

// first holds an open write transaction on its worker until released. second's transaction, which
// reads before it writes, must wait rather than fail, and the rows come out in commit order.
TEST(TwoConnections, TwoDatabasesOnOneFileWriteInTurns) {
    Fixture fx;
    std::atomic<bool> holding = false;
    std::promise<void> gate;
    std::shared_future<void> released = gate.get_future().share();
    bool opened = false;
    const auto release = [&] {
        if (!std::exchange(opened, true)) {
            gate.set_value();
        }
    };
    std::atomic<bool> armed = false;
    std::atomic<bool> sent = false;
    DatabaseOptions secondOptions = plainOptions(fx.path());
    secondOptions.statementObserver = [&](const QString&) {
        if (armed) {
            sent = true;
        }
    };
    Database first(plainOptions(fx.path()));
    Database second(secondOptions);
    await(first.select(QStringLiteral("SELECT 1")));
    await(second.select(QStringLiteral("SELECT 1")));
    // Releases the gate on any exit, so first's worker is not left blocked when an ASSERT returns
    // early. release acts only once thanks to std::exchange.
    auto releaseOnExit = qScopeGuard(release);

    // released is captured by value, so the worker waits on its own shared_future.
    QFuture<void> firstWrite = first.transaction<void>([&, released](Session& s) {
        s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('first')"));
        holding = true;
        released.wait();
    });
    ASSERT_TRUE(waitUntil([&] { return holding.load(); }));
    armed = true;
    QFuture<void> secondWrite = second.transaction<void>([](Session& s) {
        s.select(QStringLiteral("SELECT COUNT(*) FROM t"));
        s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('second')"));
    });
    ASSERT_TRUE(waitUntil([&] { return sent.load(); }));
    QThread::msleep(kHoldMs);
    EXPECT_FALSE(secondWrite.isFinished());
    release();
    EXPECT_EQ(failureIn(firstWrite), kNoFailure);
    EXPECT_EQ(failureIn(secondWrite), kNoFailure);
    EXPECT_EQ(valuesOf(second), "first, second");
}

namespace {

// The values of t, as a live query of the database sees them, and how often it ran.
class WatchedValues {
  public:
    // The query counts its runs in runs_, which is atomic because the count is read from the test,
    // while seen_ collects each emitted list. sub_ is declared last, so it is destroyed first and
    // ends the listening before seen_ and runs_ go.
    explicit WatchedValues(Database& db)
        : stream_(db.watch<QStringList>({QStringLiteral("t")}, [this](Session& s) {
              ++runs_;
              QStringList values;
              for (const ResultRow& row : s.select(QStringLiteral("SELECT v FROM t ORDER BY id"))) {
                  values << row.at(0).toText();
              }
              return values;
          })) {
        sub_ = stream_.listen([this](const QStringList& values) { seen_ << values; });
    }

    int emissions() const { return static_cast<int>(seen_.size()); }
    std::string last() const {
        // "<nothing>" before any emission tells that case apart from an emitted empty table, which
        // joins to an empty string.
        return seen_.isEmpty() ? "<nothing>" : seen_.last().join(QLatin1String(", ")).toStdString();
    }
    int runs() const { return runs_; }

  private:
    std::atomic<int> runs_ = 0;
    QVector<QStringList> seen_;
    vasync::Stream<QStringList> stream_;
    vasync::Subscription sub_;
};

}  // namespace

// Another connection's insert is not reported, so nothing reruns until checkForOutsideChanges
// looks. The check returns true after a new outside commit and false when nothing changed, and
// runs stays at 2 in the second case.
TEST(OutsideChanges, ACommitOfAnotherConnectionReRunsTheLiveQueriesWhenLookedFor) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    WatchedValues watched(db);
    ASSERT_TRUE(waitUntil([&] { return watched.emissions() == 1; }));
    EXPECT_EQ(watched.last(), "");

    OtherConnection other(fx.path());
    ASSERT_EQ(other.exec("INSERT INTO t (v) VALUES ('outside')"), "");
    testsupport::drainEvents();
    EXPECT_EQ(watched.emissions(), 1) << "nothing reports another connection's writes";

    EXPECT_TRUE(await(db.checkForOutsideChanges()));
    ASSERT_TRUE(waitUntil([&] { return watched.emissions() == 2; }));
    EXPECT_EQ(watched.last(), "outside");

    // Nothing new since: nothing runs again.
    EXPECT_FALSE(await(db.checkForOutsideChanges()));
    testsupport::drainEvents();
    EXPECT_EQ(watched.emissions(), 2);
    EXPECT_EQ(watched.runs(), 2);

    // A DELETE committed outside is found as well, and the emitted list is empty again.
    ASSERT_EQ(other.exec("DELETE FROM t"), "");
    EXPECT_TRUE(await(db.checkForOutsideChanges()));
    ASSERT_TRUE(waitUntil([&] { return watched.emissions() == 3; }));
    EXPECT_EQ(watched.last(), "");
}

// A write made and reported through this database reruns the query by itself.
// checkForOutsideChanges then returns false and causes no third run.
TEST(OutsideChanges, TheDatabasesOwnWritesAreNoOutsideChange) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    WatchedValues watched(db);
    ASSERT_TRUE(waitUntil([&] { return watched.emissions() == 1; }));
    await(db.run<void>([](Session& s) {
        s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('mine')"));
        s.report(QStringLiteral("t"), UpdateKind::Insert);
    }));
    ASSERT_TRUE(waitUntil([&] { return watched.emissions() == 2; }));

    EXPECT_FALSE(await(db.checkForOutsideChanges()));
    testsupport::drainEvents();
    EXPECT_EQ(watched.runs(), 2);
    EXPECT_EQ(watched.last(), "mine");
}

// Before any statement, the check returns false without resolving the path, so no file is opened.
// After close it also returns false, even though another connection wrote in the meantime.
TEST(OutsideChanges, ADatabaseNotOpenedOrClosedHasNothingToLookAt) {
    Fixture fx;
    std::atomic<int> resolved = 0;
    DatabaseOptions options = plainOptions(fx.path());
    options.resolvePath = [&] {
        ++resolved;
        return fx.path();
    };
    Database db(options);
    EXPECT_FALSE(await(db.checkForOutsideChanges()));
    EXPECT_EQ(resolved, 0) << "looking opens nothing";

    await(db.select(QStringLiteral("SELECT 1")));
    OtherConnection other(fx.path());
    ASSERT_EQ(other.exec("INSERT INTO t (v) VALUES ('outside')"), "");
    await(db.close());
    EXPECT_FALSE(await(db.checkForOutsideChanges()));
}
