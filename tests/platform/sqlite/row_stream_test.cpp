/*
 * Tests Session::forEachRow, which runs a statement and hands each row to a callback as a RowView,
 * against what Database::select returns for the same SQL. The fixture fills t with ids 1 to 5 and
 * values v1 to v5, and records every statement text sent through statementObserver. collect()
 * gathers the ids of one run together with the failure text that run ended with. Cases cover
 * untyped and typed reads, bound parameters, an engine error partway through, a throw from the
 * callback, and an attempt to run the same text again from inside its own rows.
 */
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <stdexcept>

#include "platform/sqlite/database.h"
#include "platform/sqlite/sqlite_error.h"
#include "tests/platform/sqlite/sqlite_fixture.h"
#include "tests/support/async_wait.h"
#include "tests/support/failures.h"

using namespace vsql;
using testsupport::await;
using testsupport::failureOf;

namespace {

// Shared as one statement text across tests. This matters in the nested test, where the same text
// is refused while it is still running.
const QString kAll = QStringLiteral("SELECT id, v FROM t ORDER BY id");

class RowStreamTest : public ::testing::Test {
  protected:
    void SetUp() override {
        DatabaseOptions o =
            testsupport::optionsAt(dir.filePath(QStringLiteral("rows.sqlite")), [](Session& s) {
                s.execute(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, v)"));
                for (int i = 1; i <= 5; ++i) {
                    s.execute(QStringLiteral("INSERT INTO t (id, v) VALUES (?, ?)"),
                              {qint64(i), QStringLiteral("v%1").arg(i)});
                }
            });
        // Every statement text sent to the engine is appended, so a test can count how often a
        // given text ran.
        o.statementObserver = [this](const QString& sql) {
            sent.append(sql);
        };
        db = std::make_unique<Database>(std::move(o));
    }
    // Closes the database and waits for the close before the fixture's members are destroyed.
    void TearDown() override { await(db->close()); }

    // The ids handed out by one run of sql, up to the failure it ends with.
    struct Run {
        QVector<qint64> ids;
        QString failure;
    };
    // failureOf catches a throw from forEachRow and returns it as text, so run.ids keeps every row
    // handed out before the failure.
    Run collect(const QString& sql, QVector<SqlValue> args = {}) {
        return await(db->run<Run>([sql, args](Session& s) {
            Run run;
            run.failure = failureOf([&] {
                s.forEachRow(sql, args, [&](const RowView& row) { run.ids.append(row.toInt(0)); });
            });
            return run;
        }));
    }

    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    QStringList sent;  // worker thread; read only once a unit has finished
};

TEST_F(RowStreamTest, HandsOutEveryRowInOrderAsSelectReadsIt) {
    const Run run = collect(kAll);
    EXPECT_EQ(run.ids, (QVector<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(run.failure, QStringLiteral("<no failure>"));
    // Exactly one send of kAll: forEachRow sends the statement once however many rows it hands
    // out.
    EXPECT_EQ(sent.count(kAll), 1);

    // One column of each kind (integer, real, non-ASCII text, NULL, blob, and digits held as text)
    // so that each must stream exactly as select returns it.
    const QString mixed = QStringLiteral(
        "SELECT 7 AS i, 2.5 AS r, 'نص' AS t, NULL AS n, x'00ff' AS b, '12' AS digits");
    const ResultSet selected = await(db->select(mixed));
    ASSERT_EQ(selected.size(), 1);
    const auto streamed = await(db->run<QVector<SqlValue>>([mixed](Session& s) {
        QVector<SqlValue> values;
        s.forEachRow(mixed, {}, [&](const RowView& row) {
            EXPECT_EQ(row.size(), 6);
            EXPECT_EQ(row.name(2), QStringLiteral("t"));
            for (int i = 0; i <= row.size(); ++i) {  // one past the end reads as NULL
                values.append(row.value(i));
            }
        });
        return values;
    }));
    // Six columns plus the one read past the end give seven values.
    ASSERT_EQ(streamed.size(), 7);
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(streamed[i], selected[0].at(i)) << i;
    }
    EXPECT_TRUE(streamed[6].isNull());
}

// Each expression is read with toInt, toBool, toText and optionalText and compared with the same
// conversions on the value select returns. An asInt of -1 marks a case where toInt fails, because
// Read's default of -1 is then left in place. For example, 'false' stays at -1 and its failure
// text must match SqlValue::toInt's, while ' 3.9 ' reads as 3 and 2.5 as 2.
TEST_F(RowStreamTest, TypedReadsConvertAsTheSelectedValueDoes) {
    struct Case {
        const char* expr;
        qint64 asInt;
        bool asBool;
        const char* asText;  // nullptr: optionalText is none
    };
    const Case cases[] = {
        {"42", 42, true, "42"},      {"0", 0, false, "0"},
        {"'17'", 17, true, "17"},    {"' 3.9 '", 3, true, " 3.9 "},
        {"2.5", 2, true, "2.5"},     {"'false'", -1, false, "false"},
        {"NULL", 0, false, nullptr}, {"'هوية'", -1, true, "هوية"},
    };
    for (const Case& c : cases) {
        const QString sql = QStringLiteral("SELECT %1").arg(QString::fromUtf8(c.expr));
        const ResultSet selected = await(db->select(sql));
        const SqlValue expected = selected[0].at(0);
        struct Read {
            QString intFailure;
            qint64 asInt = -1;
            bool asBool = false;
            QString asText;
            std::optional<QString> optional;
        };
        const Read read = await(db->run<Read>([sql](Session& s) {
            Read r;
            s.forEachRow(sql, {}, [&](const RowView& row) {
                r.intFailure = failureOf([&] { r.asInt = row.toInt(0); });
                r.asBool = row.toBool(0);
                r.asText = row.toText(0);
                r.optional = row.optionalText(0);
            });
            return r;
        }));
        SCOPED_TRACE(c.expr);
        EXPECT_EQ(read.asInt, c.asInt);
        if (c.asInt == -1) {
            EXPECT_EQ(read.intFailure, failureOf([&] { expected.toInt(); }));
            EXPECT_TRUE(read.intFailure.contains(QStringLiteral("integer")));
        }
        EXPECT_EQ(read.asBool, expected.toBool());
        EXPECT_EQ(read.asText, expected.toText());
        // NULL is the only case with no optional text, yet its toText result is still compared
        // with the selected value's.
        EXPECT_EQ(read.optional.has_value(), c.asText != nullptr);
        if (c.asText) {
            EXPECT_EQ(*read.optional, QString::fromUtf8(c.asText));
        }
    }
}

// Arguments are bound rather than pasted into the text. A JSON array of ids is expanded through
// json_each, an empty array selects nothing, and too few arguments fail with a message about
// parameters.
TEST_F(RowStreamTest, BoundIdsSelectTheirRowsAndNothingIsSpliced) {
    const QString byList = QStringLiteral(
        "SELECT id FROM t WHERE id IN (SELECT value FROM json_each(?)) ORDER BY id DESC");
    EXPECT_EQ(collect(byList, {QStringLiteral("[4,1,2]")}).ids, (QVector<qint64>{4, 2, 1}));
    EXPECT_EQ(collect(byList, {QStringLiteral("[]")}).ids, QVector<qint64>{});
    EXPECT_EQ(collect(QStringLiteral("SELECT id FROM t WHERE id > ? AND v <> ? ORDER BY id"),
                      {qint64(2), QStringLiteral("v4")})
                  .ids,
              (QVector<qint64>{3, 5}));
    // A quote in a bound text is a value, never SQL.
    EXPECT_TRUE(
        collect(QStringLiteral("SELECT id FROM t WHERE v = ?"), {QStringLiteral("v1' OR '1'='1")})
            .ids.isEmpty());
    EXPECT_TRUE(collect(byList, {}).failure.contains(QStringLiteral("parameters")));
}

// Rows 1 and 2 read v. From id 3 the CASE evaluates json('{') and the engine fails, so ids 1 and 2
// are handed out before the run fails.
TEST_F(RowStreamTest, AnEngineErrorPartWayThroughFailsAfterTheRowsBeforeIt) {
    const QString sql =
        QStringLiteral("SELECT id, CASE WHEN id < 3 THEN v ELSE json('{') END FROM t ORDER BY id");
    const Run first = collect(sql);
    EXPECT_EQ(first.ids, (QVector<qint64>{1, 2}));
    EXPECT_TRUE(first.failure.startsWith(QStringLiteral("SqliteException(1)")))
        << first.failure.toStdString();
    EXPECT_TRUE(first.failure.contains(QStringLiteral("malformed JSON")))
        << first.failure.toStdString();
    // The statement was reset: it starts again from its first row, and others still run.
    EXPECT_EQ(collect(sql).ids, (QVector<qint64>{1, 2}));
    EXPECT_EQ(collect(kAll).ids.size(), 5);
}

// The exception leaves forEachRow and is caught by the unit itself after two rows. A later run of
// the same text starts again at id 1 and reaches 5.
TEST_F(RowStreamTest, AThrowFromTheCallbackEndsTheRunAndTheStatementStartsAfresh) {
    const auto seen = await(db->run<QVector<qint64>>([](Session& s) {
        QVector<qint64> ids;
        try {
            s.forEachRow(kAll, {}, [&](const RowView& row) {
                ids.append(row.toInt(0));
                if (ids.size() == 2) {
                    throw std::runtime_error("enough");
                }
            });
        } catch (const std::runtime_error&) {
            ids.append(-1);
        }
        return ids;
    }));
    EXPECT_EQ(seen, (QVector<qint64>{1, 2, -1}));
    EXPECT_EQ(collect(kAll).ids, (QVector<qint64>{1, 2, 3, 4, 5}));
}

// While kAll is stepping, sending the same text again through select or forEachRow fails, yet a
// different statement still runs and the outer loop carries on to id 5.
TEST_F(RowStreamTest, TheRunningTextCannotBeSentAgainFromItsOwnRows) {
    struct Seen {
        QVector<qint64> ids;
        QStringList nested;
        qint64 counted = 0;
    };
    const Seen seen = await(db->run<Seen>([](Session& s) {
        Seen r;
        s.forEachRow(kAll, {}, [&](const RowView& row) {
            r.ids.append(row.toInt(0));
            if (r.ids.size() == 2) {
                r.nested << failureOf([&] { s.select(kAll); })
                         << failureOf([&] { s.forEachRow(kAll, {}, [](const RowView&) {}); });
                // A different text is accepted in the middle of the outer run and sees all five
                // rows.
                r.counted = s.select(QStringLiteral("SELECT count(*) FROM t"))[0].at(0).toInt();
            }
        });
        return r;
    }));
    EXPECT_EQ(seen.ids, (QVector<qint64>{1, 2, 3, 4, 5}));
    ASSERT_EQ(seen.nested.size(), 2);
    for (const QString& failure : seen.nested) {
        EXPECT_TRUE(failure.startsWith(QStringLiteral("SqliteException(21)")))
            << failure.toStdString();
    }
    EXPECT_EQ(seen.counted, 5);
}

}  // namespace
