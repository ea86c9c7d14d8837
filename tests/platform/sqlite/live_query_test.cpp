#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <QTimer>
#include <atomic>
#include <thread>

#include "platform/sqlite/database.h"
#include "tests/support/async_wait.h"

using namespace vsql;
using testsupport::await;
using testsupport::waitUntil;

namespace {

class LiveQueries : public ::testing::Test {
  protected:
    void SetUp() override {
        DatabaseOptions o;
        const QString path = dir_.filePath(QStringLiteral("live.sqlite"));
        o.resolvePath = [path] {
            return path;
        };
        o.onCreate = [](Session& s) {
            s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
            s.execute(QStringLiteral("CREATE TABLE u (id INTEGER PRIMARY KEY)"));
        };
        db_ = std::make_unique<Database>(o);
    }

    void write(const QString& table) {
        await(db_->run<void>([table](Session& s) {
            s.execute(QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(table));
            s.report(table, UpdateKind::Insert);
        }));
    }

    vasync::Stream<qint64> countOf(const QString& table) {
        return db_->watch<qint64>({table}, [table](Session& s) {
            return s.select(QStringLiteral("SELECT COUNT(*) AS n FROM %1").arg(table))
                .first()
                .at(0)
                .toInt();
        });
    }

    QTemporaryDir dir_;
    std::unique_ptr<Database> db_;
};

}  // namespace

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

TEST_F(LiveQueries, RunsNeverOverlapAndReportsDuringARunCauseOneMoreRun) {
    std::atomic<int> running = 0;
    std::atomic<int> maxRunning = 0;
    std::atomic<int> runs = 0;
    auto stream = db_->watch<int>({QStringLiteral("t")}, [&](Session&) {
        const int now = ++running;
        maxRunning = std::max(maxRunning.load(), now);
        ++runs;
        std::this_thread::sleep_for(std::chrono::milliseconds(80));
        --running;
        return runs.load();
    });
    QVector<int> seen;
    auto sub = stream.listen([&](const int& n) { seen << n; });
    // The first run is under way; these reports arrive while it runs.
    QTimer::singleShot(10, [&] {
        for (int i = 0; i < 4; ++i) {
            db_->notifyUpdates({{QStringLiteral("t"), UpdateKind::Insert}});
        }
    });
    ASSERT_TRUE(waitUntil([&] { return seen.size() == 2; }));
    testsupport::drainEvents(300);
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(maxRunning, 1);
    EXPECT_EQ(seen, (QVector<int>{1, 2}));
}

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
