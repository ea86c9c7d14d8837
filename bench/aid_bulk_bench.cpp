// Bulk receipt of a 20,000-family scope through AidDistributionScopeDao::markReceivedForAll,
// against the same INSERT OR IGNORE + UPDATE per family through the sqlite3 C API in one
// transaction on a copy of the same file (target: within 1.5 times).
#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"
#include "bench/support/raw_sqlite.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/dao/aid_distribution_scope_dao.h"

namespace {

// The seeded Family table starts empty, so its rows take ids 1 to kFamilies; familyIds and the raw
// loop both rely on that numbering.
constexpr int kFamilies = 20000;
// The one date both benchmarks mark; the raw UPDATE matches rows on it as well as on the type and
// family.
const QString kDate = QStringLiteral("2026-02-01");

// Builds the seeded register once per process: the static file and flag outlive the call, so later
// calls only return the same path.
const QString& seededFile() {
    static benchsupport::SchemaFile file;
    static bool seeded = false;
    if (!seeded) {
        seeded = true;
        benchsupport::RawSqlite raw(file.path());
        raw.exec("BEGIN");
        // The only aid type in a fresh table, so it gets id 1, the type id both benchmarks pass.
        raw.exec("INSERT INTO aid_types (name, created_at) VALUES ('طرد', '2026-02-01')");
        benchsupport::RawStatement family = raw.prepare(
            "INSERT INTO \"Family\" (head_name, head_id, members_count) VALUES (?, ?, 1)");
        for (int f = 0; f < kFamilies; ++f) {
            family.bindText(1, QStringLiteral("رب الأسرة %1").arg(f));
            // Head ids run from 100000000 for f = 0 to 100019999 for f = 19999, so each is
            // distinct and nine digits long.
            family.bindText(2, QStringLiteral("%1").arg(100000000 + f));
            family.run();
        }
        raw.exec("COMMIT");
    }
    return file.path();
}

// Gives each iteration its own copy, so marks from one iteration never reach the next; the old
// file is removed first because QFile::copy does not overwrite an existing file.
QString copyOfSeeded(const QTemporaryDir& dir) {
    const QString path = dir.filePath(QStringLiteral("copy.sqlite"));
    QFile::remove(path);
    QFile::copy(seededFile(), path);
    return path;
}

QVector<qint64> familyIds() {
    QVector<qint64> ids;
    for (int f = 1; f <= kFamilies; ++f) {
        ids.append(f);
    }
    return ids;
}

void BulkReceiptThroughTheDao(benchmark::State& state) {
    const QVector<qint64> ids = familyIds();
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = copyOfSeeded(dir);
        {
            AppDatabase db([path] { return path; });
            // A trivial query, waited on, opens the connection before timing resumes, so opening
            // is not measured.
            db.connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
            AidDistributionScopeDao dao(db);
            state.ResumeTiming();
            benchmark::DoNotOptimize(dao.markReceivedForAll(kDate, 1, ids, false).result());
            state.PauseTiming();
            // Closing runs while timing is paused, and the inner scope ends the database and DAO
            // before timing resumes.
            db.close().waitForFinished();
        }
        // Timing must be running when the loop advances, since the next iteration starts by
        // pausing it.
        state.ResumeTiming();
    }
}

void BulkReceiptRawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = copyOfSeeded(dir);
        {
            benchsupport::RawSqlite raw(path);
            // SQLite leaves foreign keys off per connection, so this turns on their checks for the
            // timed statements.
            raw.exec("PRAGMA foreign_keys = ON");
            benchsupport::RawStatement insert = raw.prepare(
                "INSERT OR IGNORE INTO aid_distribution (family_id, aid_type_id, aid_date, "
                "paid_fee, received) VALUES (?, 1, ?, 0, 0)");
            benchsupport::RawStatement update = raw.prepare(
                "UPDATE aid_distribution SET received = 1 WHERE aid_type_id = 1 AND aid_date = ? "
                "AND family_id = ?");
            state.ResumeTiming();
            // Takes the write lock at once; all 40,000 statements, one insert and one update per
            // family, commit together.
            raw.exec("BEGIN IMMEDIATE");
            for (int f = 1; f <= kFamilies; ++f) {
                insert.bindInteger(1, f);
                insert.bindText(2, kDate);
                insert.run();
                update.bindText(1, kDate);
                update.bindInteger(2, f);
                update.run();
            }
            raw.exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

}  // namespace

// Three iterations in each of three repetitions; only the aggregates across repetitions are
// printed.
BENCHMARK(BulkReceiptThroughTheDao)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);
BENCHMARK(BulkReceiptRawSqlite)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3)->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return benchsupport::runWithRatios(argc, argv,
                                       {{"BulkReceiptThroughTheDao", "BulkReceiptRawSqlite"}});
}
