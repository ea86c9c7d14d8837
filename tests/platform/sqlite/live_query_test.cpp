/*
 * Tests live queries made with Database::watch, expecting each listened stream to run its query
 * once on listen and again after a write is reported for one of its tables. Reports come through
 * Session::report or Database::notifyUpdates. The fixture opens a database with tables t and u in
 * a temporary folder. write() inserts and reports one row, and countOf() builds a stream of a
 * table's row count. Tests wait on callbacks through waitUntil and drainEvents, and expect runs
 * never to overlap, errors to reach the error callback without ending the subscription, and
 * queries to stop once their last listener or the database goes.
 */
#include <gtest/gtest.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <atomic>
#include <future>
#include <utility>

#include "platform/sqlite/database.h"
#include "tests/platform/sqlite/sqlite_fixture.h"
#include "tests/support/async_wait.h"

using namespace vsql;
using testsupport::await;
using testsupport::waitUntil;

namespace {

class LiveQueries : public ::testing::Test {
  protected:
    // Each test gets a fresh fixture and so a fresh temporary folder, which means the create
    // callback runs and both tables start empty.
    void SetUp() override {
        db_ = std::make_unique<Database>(
            testsupport::optionsAt(dir_.filePath(QStringLiteral("live.sqlite")), [](Session& s) {
                s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
                s.execute(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY)"));
            }));
    }

    // Blocks until the unit has finished. The report names the table so that live queries watching
    // it can run again.
    void write(const QString& table) {
        await(db_->run<void>([table](Session& s) {
            s.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
            s.report(table, UpdateKind::Insert);
        }));
    }

    // Watches only the named table. Each run reads COUNT(*) from the first column of the first
    // row, so an empty table yields 0.
    vasync::Stream<qint64> countOf(const QString& table) {
        return db_->watch<qint64>({table}, [table](Session& s) {
            return s.select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table))
                .first()
                .at(0)
                .toInt();
        });
    }

    // Declared before db_, so the database is destroyed first and the folder holding its file
    // outlives it.
    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

}  // namespace

// Only a write reported on t, the watched table, causes a second emission. A write on u must leave
// the count at two emissions even after events are drained.
TEST_F(LiveQueries, EmitOnListenAndAfterWritesToTheirTablesOnly) {
    QVector<qint64> seen;
    auto stream = countOf(QStringLiteral("t"));
    auto sub = stream.listen([&](const qint64& n) { seen << n; });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 1; }));
    EXPECT_EQ(seen[0], 0);

    write(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen[1], 1);

    write(QStringLiteral("u"));
    testsupport::drainEvents(100);
    EXPECT_EQ(seen.size(), 2);
}

// The first run blocks on reportsSent while four updates for t are notified. The test expects
// those four to fold into exactly one more run: runs ends at 2, the values 1 and 2 are emitted in
// that order, and maxRunning never passes 1.
TEST_F(LiveQueries, RunsNeverOverlapAndReportsDuringARunCauseOneMoreRun) {
    std::atomic<int> running = 0;
    std::atomic<int> maxRunning = 0;
    std::atomic<int> runs = 0;
    // The first run is held until the reports have been sent: they arrive while it runs however
    // slowly the machine goes.
    std::promise<void> gate;
    const std::shared_future<void> reportsSent = gate.get_future().share();
    bool released = false;
    // std::exchange makes release act only once, because set_value on a std::promise throws if it
    // is called twice. This lets both the explicit call and the scope guard run it.
    const auto release = [&] {
        if (!std::exchange(released, true)) {
            gate.set_value();
        }
    };
    // Whatever ends the test, the held run finishes before what it counts with goes.
    const auto releaseAtEnd = qScopeGuard([&] {
        release();
        testsupport::drainEvents();
    });
    // reportsSent is captured by value, so the query keeps its own shared_future to wait on.
    auto stream = db_->watch<int>({QStringLiteral("t")}, [&, reportsSent](Session&) {
        const int now = ++running;
        // Records the highest number of runs seen at once. With runs serialized this stays 1.
        maxRunning = std::max(maxRunning.load(), now);
        const int run = ++runs;
        if (run == 1) {
            reportsSent.wait();
        }
        --running;
        return run;
    });
    QVector<int> seen;
    auto sub = stream.listen([&](const int& n) { seen << n; });
    // Waiting until the first run is inside the query makes the notifications below land during
    // that run, not before it starts.
    ASSERT_TRUE(waitUntil([&] { return running == 1; }));
    for (int i = 0; i < 4; ++i) {
        db_->notifyUpdates({{QStringLiteral("t"), UpdateKind::Insert}});
    }
    release();
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    // Draining after the second emission gives any further, unexpected run time to show up before
    // runs is checked.
    testsupport::drainEvents(300);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(maxRunning, 1);
    EXPECT_EQ(seen, (QVector<int>{1, 2}));
}

// While fail is set, the query throws from execute on a missing table. The test expects that error
// on the error callback and a later reported write to produce data again, showing the subscription
// survived.
TEST_F(LiveQueries, ErrorsAreEmittedAndTheQueryStaysSubscribed) {
    std::atomic<bool> fail = false;
    auto stream = db_->watch<int>({QStringLiteral("t")}, [&](Session& s) {
        if (fail) {
            s.execute(QStringLiteral("SELECT * FROM missing_table"));
        }
        return 7;
    });
    int data = 0;
    QStringList errors;
    auto sub =
        stream.listen([&](const int&) { ++data; },
                      [&](const std::exception_ptr& e) { errors << vasync::failureText(e); });
    ASSERT_TRUE(waitUntil([&] { return data == 1; }));
    fail = true;
    write(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return errors.size() == 1; }));
    EXPECT_TRUE(errors[0].contains(QStringLiteral("no such table")));
    fail = false;
    write(QStringLiteral("t"));
    ASSERT_TRUE(waitUntil([&] { return data == 2; }));
}

// Two listeners share one live query. liveQueryCount is 1 while both subscriptions live and 0 once
// both leave scope at the closing brace, after which a reported write runs nothing.
TEST_F(LiveQueries, StopWhenTheLastListenerGoes) {
    std::atomic<int> runs = 0;
    auto stream = db_->watch<int>({QStringLiteral("t")}, [&](Session&) { return ++runs; });
    {
        int seenA = 0;
        int seenB = 0;
        auto a = stream.listen([&](const int&) { ++seenA; });
        auto b = stream.listen([&](const int&) { ++seenB; });
        ASSERT_TRUE(waitUntil([&] { return seenA == 1 && seenB == 1; }));
        EXPECT_EQ(db_->liveQueryCount(), 1);
    }
    EXPECT_EQ(db_->liveQueryCount(), 0);
    const int before = runs;
    write(QStringLiteral("t"));
    testsupport::drainEvents(100);
    EXPECT_EQ(runs, before);
}

// Once close has finished, even a direct notifyUpdates on t must produce no further emission.
TEST_F(LiveQueries, ClosingTheDatabaseStopsThem) {
    int seen = 0;
    auto stream = countOf(QStringLiteral("t"));
    auto sub = stream.listen([&](const qint64&) { ++seen; });
    ASSERT_TRUE(waitUntil([&] { return seen == 1; }));
    await(db_->close());
    db_->notifyUpdates({{QStringLiteral("t"), UpdateKind::Insert}});
    testsupport::drainEvents(100);
    EXPECT_EQ(seen, 1);
}
