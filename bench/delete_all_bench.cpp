// Deleting all register data on 20,000 families and 100,000 persons with health codes and aid
// marks, against the same DELETEs through the sqlite3 C API in one transaction on a copy of the
// same file (target: within 1.5 times); and the dashboard counters' re-emission after one
// insert through a table object, against the raw insert and three-COUNT query (target: within
// 2 times).
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"
#include "bench/support/raw_sqlite.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/queries/dashboard_counts.h"
#include "src/data/local/db/companions.h"
#include "src/features/settings/application/clear_all_data.h"

namespace {

// Each of the 20,000 families gets five persons, so the seeded file holds 100,000 persons.
constexpr int kFamilies = 20000;
constexpr int kPersonsPerFamily = 5;

// The seeded register, made once through the raw API and copied for every iteration.
const QString& seededFile() {
    static benchsupport::SchemaFile file;
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        benchsupport::RawSqlite raw(file.path());
        raw.exec("BEGIN");
        // Two aid types take ids 1 and 2 in a fresh table; every seeded aid row names type 1.
        raw.exec("INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2026-01-01'), "
                 "('بطانيات', '2026-01-01')");
        benchsupport::RawStatement family = raw.prepare(
            "INSERT INTO \"Family\" (head_name, head_id, members_count) VALUES (?, ?, 5)");
        benchsupport::RawStatement person = raw.prepare(
            "INSERT INTO \"Person\" (family_id, name, national_id, is_head) VALUES (?, ?, ?, ?)");
        benchsupport::RawStatement disease =
            raw.prepare("INSERT INTO person_disease (person_id, disease_code) VALUES (?, 'REN')");
        // One received aid row per family, 20,000 in all.
        benchsupport::RawStatement aid = raw.prepare(
            "INSERT INTO aid_distribution (family_id, aid_type_id, aid_date, received) "
            "VALUES (?, 1, '2026-02-01', 1)");
        for (int f = 0; f < kFamilies; ++f) {
            family.bindText(1, QStringLiteral("رب الأسرة %1").arg(f));
            family.bindText(2, QStringLiteral("%1").arg(100000000 + f));
            family.run();
            // Read right after the family insert, before any person insert changes the last rowid.
            const qint64 familyId = raw.lastInsertRowid();
            for (int p = 0; p < kPersonsPerFamily; ++p) {
                person.bindInteger(1, familyId);
                person.bindText(2, QStringLiteral("فرد %1").arg(p));
                // Unique across the register: f = 3, p = 2 gives 200000000 + 15 + 2 = 200000017.
                person.bindText(3, QStringLiteral("%1").arg(200000000 + f * kPersonsPerFamily + p));
                // The first person of each family is its head.
                person.bindInteger(4, p == 0 ? 1 : 0);
                person.run();
                // Persons 0, 2 and 4 each get a disease row, three per family and 60,000 in all;
                // the rowid read is that of the person just inserted.
                if (p % 2 == 0) {
                    disease.bindInteger(1, raw.lastInsertRowid());
                    disease.run();
                }
            }
            aid.bindInteger(1, familyId);
            aid.run();
        }
        raw.exec("COMMIT");
    }
    return file.path();
}

QString copyOfSeeded(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("copy.sqlite"));
    QFile::remove(path);
    QFile::copy(seededFile(), path);
    return path;
}

void DeleteAllThroughTheApp(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = copyOfSeeded(dir);
        {
            AppDatabase db([path] { return path; });
            db.connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
            state.ResumeTiming();
            // Only the clear is timed; the copy, opening and closing are not.
            clearAllRegisterData(db).waitForFinished();
            state.PauseTiming();
            db.close().waitForFinished();
        }
        state.ResumeTiming();
    }
}

void DeleteAllRawSqlite(benchmark::State& state) {
    // With foreign keys enforced, SQLite refuses to delete a parent row still referred to unless
    // the schema says otherwise, so the person_ tables, AidTarget and aid_distribution are emptied
    // before aid_types, Person and Family.
    static const char* const kDeletes[] = {
        "DELETE FROM person_war_injury", "DELETE FROM person_disability",
        "DELETE FROM person_disease",    "DELETE FROM \"AidTarget\"",
        "DELETE FROM aid_distribution",  "DELETE FROM aid_types",
        "DELETE FROM \"Person\"",        "DELETE FROM \"Family\"",
    };
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = copyOfSeeded(dir);
        {
            benchsupport::RawSqlite raw(path);
            // Enforces foreign keys on this connection, which SQLite leaves off by default, so the
            // DELETEs pay for their checks.
            raw.exec("PRAGMA foreign_keys = ON");
            state.ResumeTiming();
            // All eight DELETEs in one transaction that takes the write lock at once.
            raw.exec("BEGIN IMMEDIATE");
            for (const char* sql : kDeletes) {
                raw.exec(sql);
            }
            raw.exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

// One database serves every iteration, so the family count rises by one each time; each iteration
// times an insert through to the counters' next emission.
void CountersAfterInsert(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = copyOfSeeded(dir);
    auto db = std::make_shared<AppDatabase>([path] { return path; });
    vasync::Stream<DashboardCounts> counts = watchDashboardCounts(*db);
    qint64 lastFamilies = -1;
    // Only the families count is kept, since the timed insert changes only Family.
    vasync::Subscription sub = counts.listen([&](const DashboardCounts& c) { lastFamilies = c.families; });
    // Waits, untimed, for the first emission before the loop starts; -1 cannot be a count.
    while (lastFamilies < 0) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    int next = 0;
    for (auto _ : state) {
        const qint64 before = lastFamilies;
        // One insert through the table object, which reports its table.
        const QString headId = QStringLiteral("%1").arg(300000000 + next++);
        // The returned future is not waited on; the loop below waits for the emission instead.
        db->connection().run<qint64>([&db, headId](vsql::Session& s) {
            return s.insert(db->families(),
                            FamiliesCompanion::insert(QStringLiteral("رب جديد"), headId));
        });
        // Spins until the count differs from the one read before the insert, in passes of at most
        // 1 ms.
        while (lastFamilies == before) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
        }
    }
    // The subscription is cancelled before the database it listens to is closed.
    sub.cancel();
    db->close().waitForFinished();
}

void CountersRawSqlite(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = copyOfSeeded(dir);
    benchsupport::RawSqlite raw(path);
    benchsupport::RawStatement insert =
        raw.prepare("INSERT INTO \"Family\" (head_name, head_id, members_count) VALUES (?, ?, 0)");
    // The three counts in one row, the raw counterpart of the dashboard counters.
    benchsupport::RawStatement count = raw.prepare(
        "SELECT (SELECT COUNT(*) FROM Family), (SELECT COUNT(*) FROM Person), "
        "(SELECT COUNT(*) FROM aid_distribution)");
    int next = 0;
    for (auto _ : state) {
        insert.bindText(1, QStringLiteral("رب جديد"));
        insert.bindText(2, QStringLiteral("%1").arg(300000000 + next++));
        insert.run();
        // One step yields the single row; the reset below lets the statement run again next
        // iteration.
        count.step();
        benchmark::DoNotOptimize(count.columnInteger(0));
        count.reset();
    }
}

}  // namespace

BENCHMARK(DeleteAllThroughTheApp)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(DeleteAllRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
// The counter pair runs 50 iterations in each of three repetitions; the delete pair runs three.
BENCHMARK(CountersAfterInsert)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(CountersRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(50)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::runWithRatios(argc, argv,
                                       {{"DeleteAllThroughTheApp", "DeleteAllRawSqlite"},
                                        {"CountersAfterInsert", "CountersRawSqlite"}});
}
