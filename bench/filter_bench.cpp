// The filtered family list with a person criterion on 20,000 families and 100,000 members:
// one run through FilterQueries against the same statement through the raw sqlite3 API, and
// the time from a write to the live list's next emission against one run.
#include <QCoreApplication>
#include <QDate>
#include <QTemporaryDir>
#include <memory>
#include <vector>

#include "bench/support/ratio_reporter.h"
#include "bench/support/raw_sqlite.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"
#include "src/data/local/db/queries/filter_queries.h"

namespace {

// 20,000 families of 5 give 100,000 persons, numbered 1 to 100,000 in insertion order.
constexpr int kFamilies = 20000;
constexpr int kMembersPerFamily = 5;

// RawSqlite binds values[0] as text and values[1] as an integer. Changing which fields are set
// here changes the statement's values and must be matched there.
FilterStateModel personCriterion() {
    FilterStateModel model;
    model.gender = QStringLiteral("أنثى");
    model.ageMin = 60;
    return model;
}

// Built once in main and shared by all three benchmarks. Members initialise in declaration order:
// the folder exists before path is taken, and path before the database that opens it. The
// database's lambda holds its own copy of path.
struct Register {
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.sqlite"));
    AppDatabase db{[p = path] {
        return p;
    }};
    FilterQueries queries{db};

    // All 100,000 persons and their families go in one transaction, waited on, so every benchmark
    // starts on a full register.
    Register() {
        db.connection()
            .transaction<int>([](vsql::Session& s) {
                const QDate first(1940, 1, 1);
                qint64 person = 0;
                for (int f = 1; f <= kFamilies; ++f) {
                    s.execute(
                        QStringLiteral("INSERT INTO Family (head_name, head_id, phone, "
                                       "members_count, housing_status) VALUES (?, ?, ?, ?, ?)"),
                        {QStringLiteral("رب الأسرة %1").arg(f), QString::number(400000000 + f),
                         QStringLiteral("0599%1").arg(f, 6, 10, QLatin1Char('0')),
                         kMembersPerFamily, QStringLiteral("خيمة")});
                    for (int m = 0; m < kMembersPerFamily; ++m) {
                        ++person;
                        // The birth date is (person * 37) % 31000 days after 1940-01-01. Person 1
                        // gets 1940-02-07, and dates spread over about 85 years, so ages vary on
                        // both sides of 60.
                        const QString born =
                            first.addDays((person * 37) % 31000).toString(Qt::ISODate);
                        s.execute(
                            QStringLiteral("INSERT INTO Person (family_id, name, national_id, "
                                           "birth_date, gender, relation_to_head, is_head) "
                                           "VALUES (?, ?, ?, ?, ?, ?, ?)"),
                            {f, QStringLiteral("فرد %1").arg(person),
                             QString::number(800000000 + person), born,
                             person % 2 ? QStringLiteral("أنثى") : QStringLiteral("ذكر"),
                             m == 0 ? QStringLiteral("رب الأسرة") : QStringLiteral("ابن"), m == 0});
                        // Every tenth person gets one disease row: 10,000 in all.
                        if (person % 10 == 0) {
                            s.execute(QStringLiteral("INSERT INTO person_disease (person_id, "
                                                     "disease_code) VALUES (?, 'DIAB')"),
                                      {person});
                        }
                    }
                }
                return 0;
            })
            .waitForFinished();
    }
    // Closing and waiting here runs before the members are destroyed, so the connection is shut
    // before the temporary folder is removed.
    ~Register() { db.close().waitForFinished(); }
};

// Set by main before the runs and cleared after them; the benchmarks dereference it unchecked.
Register* reg = nullptr;

void RunFilteredFamilies(benchmark::State& state) {
    const FilterStateModel model = personCriterion();
    qsizetype rows = 0;
    for (auto _ : state) {
        // result() blocks until the query finishes, so each iteration times one full run. The
        // counter keeps the row count of the last run.
        rows = reg->queries.runFilteredFamilies(model).result().size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["families"] = static_cast<double>(rows);
}

// The same statement and values, stepped to the end with every column read.
void RawSqlite(benchmark::State& state) {
    // Built with the same arguments as the watched list below. The statement is prepared once,
    // outside the timed loop.
    const SqlStatement statement = filteredFamiliesStatement(personCriterion(), std::nullopt);
    benchsupport::RawSqlite raw(reg->path, SQLITE_OPEN_READONLY);
    benchsupport::RawStatement query = raw.prepare(statement.sql.toUtf8());
    // Held outside the loop because bindUtf8 does not copy: the bytes must outlive every step.
    const QByteArray gender = statement.values[0].toText().toUtf8();
    qint64 rows = 0;
    for (auto _ : state) {
        query.bindUtf8(1, gender);
        query.bindInteger(2, statement.values[1].toInt());
        // Reset each iteration so the counter reports one run, not a total.
        rows = 0;
        qint64 sum = 0;
        const int columns = query.columnCount();
        while (query.step()) {
            ++rows;
            for (int c = 0; c < columns; ++c) {
                // Integers are summed and texts are read with their lengths added, so every column
                // is really fetched.
                if (query.columnType(c) == SQLITE_INTEGER) {
                    sum += query.columnInteger(c);
                } else {
                    benchmark::DoNotOptimize(query.columnText(c));
                    sum += query.columnBytes(c);
                }
            }
        }
        // Rewinds to the first row for the next iteration.
        query.reset();
        benchmark::DoNotOptimize(sum);
    }
    state.counters["families"] = static_cast<double>(rows);
}

void WriteToReemission(benchmark::State& state) {
    int emissions = 0;
    auto subscription = reg->queries.watchFilteredFamilies(personCriterion(), std::nullopt)
                            .listen([&](const QVector<Family>&) { ++emissions; });
    // The first emission is the initial list. Waiting for it keeps that load out of the timed
    // writes.
    while (emissions == 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    qint64 n = 0;
    for (auto _ : state) {
        const int before = emissions;
        ++n;
        // Each write adds a person to family 1 + n % 20000: n = 1 gives family 2, n = 20000 gives
        // family 1. The time covers the write plus the wait below for the next emission.
        reg->db.connection().run<qint64>([n](vsql::Session& s) {
            PersonsCompanion p = PersonsCompanion::insert(
                1 + n % kFamilies, QStringLiteral("جديد %1").arg(n), QString::number(n));
            p.gender = QStringLiteral("أنثى");
            return s.insert(reg->db.persons(), p);
        });
        while (emissions == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
}

}  // namespace

BENCHMARK(RunFilteredFamilies)
    ->Unit(benchmark::kMillisecond)
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);
BENCHMARK(RawSqlite)->Unit(benchmark::kMillisecond)->Repetitions(9)->ReportAggregatesOnly(true);
// Real time, because most of each iteration is spent waiting in the event loop rather than
// computing on this thread.
BENCHMARK(WriteToReemission)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The machine's load drifts: interleaved repetitions give both sides of a ratio the same.
    std::vector<char*> args(argv, argv + argc);
    // A writable array, because the argument list is char*. Put first so that a flag given later
    // on the command line can override it.
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1, interleave);
    int count = static_cast<int>(args.size());
    // Filling the register happens here, before any benchmark is timed.
    Register data;
    reg = &data;
    const int rc = benchsupport::runWithRatios(
        count, args.data(),
        {{"RunFilteredFamilies", "RawSqlite"}, {"WriteToReemission", "RunFilteredFamilies"}});
    reg = nullptr;
    return rc;
}
