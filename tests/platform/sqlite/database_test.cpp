/*
 * Tests for vsql::Database against a temporary SQLite file from SqliteFixture. Results are awaited
 * with testsupport::await, and failure texts are read with failureOf. The tests check that opening
 * is deferred until the first statement and that statements run in the order they were queued.
 * They check that path and creation failures stick while a failed file open does not. They also
 * cover how close waits for an opening in progress, and how values are bound. Further tests cover
 * transactions, table-update reports and the refusal of SQL text holding more than one statement.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <atomic>
#include <thread>

#include "platform/sqlite/database.h"
#include "platform/sqlite/sqlite_error.h"
#include "tests/platform/sqlite/sqlite_fixture.h"
#include "tests/support/async_wait.h"
#include "tests/support/failures.h"

using namespace vsql;
using testsupport::await;

using testsupport::failureOf;
using testsupport::plainOptions;
using Fixture = testsupport::SqliteFixture;

// Constructing the database resolves no path and creates no file; the first statement does both,
// exactly once.
TEST(Database, NothingTouchesTheDiskBeforeTheFirstStatement) {
    Fixture fx;
    std::atomic<int> resolved = 0;
    auto options = plainOptions(fx.path());
    options.resolvePath = [&] {
        ++resolved;
        return fx.path();
    };
    {
        Database db(options);
        EXPECT_EQ(resolved, 0);
        EXPECT_FALSE(QFile::exists(fx.path()));
        await(db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QStringLiteral("x")}));
        EXPECT_EQ(resolved, 1);
        EXPECT_TRUE(QFile::exists(fx.path()));
    }
    // A never-used database closes without opening anything.
    Database unused(options);
    // Closing a database that never ran a statement must not resolve the path either, so the
    // counter stays at 1.
    await(unused.close());
    EXPECT_EQ(resolved, 1);
}

// Fifty inserts are queued without waiting. The awaited select runs after all of them, so rows
// ordered by id hold 0 to 49 in the order they were sent.
TEST(Database, StatementsRunInArrivalOrderAfterTheOpening) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    QVector<QFuture<void>> writes;
    for (int i = 0; i < 50; ++i) {
        writes << db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {QString::number(i)});
    }
    const ResultSet rows = await(db.select(QStringLiteral("SELECT v FROM t ORDER BY id")));
    ASSERT_EQ(rows.size(), 50);
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(rows[i].value(QStringLiteral("v")).toText(), QString::number(i));
    }
}

// A throwing resolvePath fails every statement with the same message, and the path is never
// resolved a second time.
TEST(Database, AFolderFailureIsStickyAndNeverRetried) {
    std::atomic<int> attempts = 0;
    DatabaseOptions o;
    o.resolvePath = [&]() -> QString {
        ++attempts;
        throw vasync::Failure(QStringLiteral("Unable to get application support directory"));
    };
    Database db(o);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(failureOf([&] { await(db.execute(QStringLiteral("SELECT 1"))); }),
                  QStringLiteral("Unable to get application support directory"));
    }
    EXPECT_EQ(attempts, 1);
}

// A failing onCreate step makes the database fail for good with the engine's error. Later
// statements of any kind get the identical text, and onCreate is not run again.
TEST(Database, AnOpeningStepFailureIsStickyWithTheEngineError) {
    Fixture fx;
    std::atomic<int> creations = 0;
    auto o = plainOptions(fx.path());
    o.onCreate = [&](Session& s) {
        ++creations;
        s.execute(QStringLiteral("CREATE TABLE broken (id INTEGER PRIMARY KEY"));
    };
    Database db(o);
    const QString first = failureOf([&] { await(db.execute(QStringLiteral("SELECT 1"))); });
    EXPECT_TRUE(first.startsWith(QStringLiteral("SqliteException(1): incomplete input")))
        << first.toStdString();
    EXPECT_EQ(failureOf([&] { await(db.select(QStringLiteral("SELECT 1"))); }), first);
    EXPECT_EQ(creations, 1);
}

// Failing to open the file is not sticky: once the missing folders exist, the next statement opens
// the file and succeeds.
TEST(Database, AFileThatFailsToOpenFailsOnlyThatStatement) {
    Fixture fx;
    const QString path = fx.dir.filePath(QStringLiteral("missing/sub/test.sqlite"));
    Database db(plainOptions(path));
    const QString error = failureOf([&] { await(db.execute(QStringLiteral("SELECT 1"))); });
    EXPECT_TRUE(error.contains(QStringLiteral("unable to open database file")))
        << error.toStdString();
    ASSERT_TRUE(QDir().mkpath(fx.dir.filePath(QStringLiteral("missing/sub"))));
    EXPECT_NO_THROW(await(db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('ok')"))));
}

// onCreate sleeps so that close() is requested while the opening is still in progress.
TEST(Database, ClosingWaitsForAnOpeningInProgress) {
    Fixture fx;
    std::atomic<bool> openingEnded = false;
    auto o = plainOptions(fx.path());
    o.onCreate = [&](Session& s) {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT)"));
        openingEnded = true;
    };
    Database db(o);
    QFuture<void> write = db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('a')"));
    QFuture<void> closed = db.close();
    // close completes only after the opening and the queued insert have ended, and the insert
    // succeeded. Statements issued after close fail with a message mentioning "closed".
    await(closed);
    EXPECT_TRUE(openingEnded);
    EXPECT_TRUE(write.isFinished());
    EXPECT_NO_THROW(write.waitForFinished());
    EXPECT_TRUE(failureOf([&] {
                    await(db.execute(QStringLiteral("SELECT 1")));
                }).contains(QStringLiteral("closed")));
}

// A failing statement does not close the connection; the next insert succeeds.
TEST(Database, AStatementErrorLeavesTheConnectionOpen) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    EXPECT_TRUE(failureOf([&] {
                    await(db.execute(QStringLiteral("INSERT INTO nowhere VALUES (1)")));
                }).contains(QStringLiteral("no such table")));
    EXPECT_NO_THROW(await(db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('b')"))));
}

// The hostile text is bound as a value: it is stored and matched unchanged, and table t survives.
TEST(Database, ValuesAreBoundNeverSpliced) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    const QString hostile = QStringLiteral("x'); DROP TABLE t; --");
    await(db.execute(QStringLiteral("INSERT INTO t (v) VALUES (?)"), {hostile}));
    const ResultSet rows =
        await(db.select(QStringLiteral("SELECT v FROM t WHERE v = ?"), {hostile}));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].value(QStringLiteral("v")).toText(), hostile);
    // A placeholder with no value supplied fails with a message about parameters.
    EXPECT_TRUE(failureOf([&] {
                    await(db.select(QStringLiteral("SELECT ?"), {}));
                }).contains(QStringLiteral("parameters")));
}

// A transaction that throws is rolled back, but the update it reported is still delivered.
// Delivery is asynchronous, hence the waitUntil.
TEST(Database, TransactionsRollBackButStillReport) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    QVector<TableUpdates> seen;
    auto sub = db.tableUpdates().listen([&](const TableUpdates& u) { seen << u; });
    const QString error = failureOf([&] {
        await(db.run<void>([](Session& s) {
            s.transaction([&] {
                s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('gone')"));
                s.report(QStringLiteral("t"), UpdateKind::Insert);
                throw vasync::Failure(QStringLiteral("stop"));
            });
        }));
    });
    EXPECT_EQ(error, QStringLiteral("stop"));
    testsupport::waitUntil([&] { return !seen.isEmpty(); });
    ASSERT_EQ(seen.size(), 1);
    EXPECT_TRUE(seen[0].contains(TableUpdate{QStringLiteral("t"), UpdateKind::Insert}));
    EXPECT_TRUE(await(db.select(QStringLiteral("SELECT * FROM t"))).isEmpty());

    // A batch that fails reports nothing.
    seen.clear();
    EXPECT_EQ(failureOf([&] {
                  await(db.batch([](Session& s) {
                      s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('gone')"));
                      s.report(QStringLiteral("t"), UpdateKind::Insert);
                      throw vasync::Failure(QStringLiteral("stop"));
                  }));
              }),
              QStringLiteral("stop"));
    // Pending events are drained first, so a late notification from the failed batch would be seen
    // before the check.
    testsupport::drainEvents();
    EXPECT_TRUE(seen.isEmpty());
}

// Each unit of work must leave no transaction open for the units after it.
TEST(Database, AUnitNeverLeavesATransactionOpenForTheUnitsAfterIt) {
    Fixture fx;
    {
        Database db(plainOptions(fx.path()));
        EXPECT_EQ(failureOf([&] {
                      await(db.run<void>([](Session& s) {
                          s.execute(QStringLiteral("BEGIN"));
                          s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('failed')"));
                          throw vasync::Failure(QStringLiteral("stop"));
                      }));
                  }),
                  QStringLiteral("stop"));
        // Ending with its own transaction still open is no success: the write is undone.
        EXPECT_TRUE(failureOf([&] {
                        await(db.run<void>([](Session& s) {
                            s.execute(QStringLiteral("BEGIN"));
                            s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('unfinished')"));
                        }));
                    }).contains(QStringLiteral("open transaction")));
        // Only this committed transaction's row should remain, and afterwards the connection is no
        // longer in a transaction.
        await(db.transaction<void>(
            [](Session& s) { s.execute(QStringLiteral("INSERT INTO t (v) VALUES ('kept')")); }));
        EXPECT_FALSE(
            await(db.run<bool>([](Session& s) { return s.connection().inTransaction(); })));
    }
    // A new connection sees what was committed, and only that.
    Database reopened(plainOptions(fx.path()));
    const ResultSet rows = await(reopened.select(QStringLiteral("SELECT v FROM t ORDER BY id")));
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0].at(0).toText(), QStringLiteral("kept"));
}

// Text holding two statements fails whole, with nothing inserted. A trailing semicolon, whitespace
// or comment after a single statement is accepted.
TEST(Database, ATextOfTwoStatementsIsRefusedRatherThanCutShort) {
    Fixture fx;
    Database db(plainOptions(fx.path()));
    EXPECT_TRUE(failureOf([&] {
                    await(db.execute(QStringLiteral(
                        "INSERT INTO t (v) VALUES ('a'); INSERT INTO t (v) VALUES ('b')")));
                }).contains(QStringLiteral("more than one statement")));
    EXPECT_TRUE(await(db.select(QStringLiteral("SELECT * FROM t"))).isEmpty());
    // A closing semicolon, blanks and a comment are no second statement.
    EXPECT_NO_THROW(
        await(db.execute(QStringLiteral("INSERT INTO t (v) VALUES ('c');\n  -- done\n"))));
    EXPECT_EQ(await(db.select(QStringLiteral("SELECT * FROM t"))).size(), 1);
}
