// 20,000 families inserted in one transaction through the table objects, against the same rows
// through one raw prepared sqlite3 statement.
#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"
#include "bench/support/raw_sqlite.h"
#include "src/data/local/db/app_database.h"
#include "src/data/local/db/companions.h"

namespace {

// Rows written in each timed transaction on both sides.
constexpr int kFamilies = 20000;

// i = 42 gives 100000042; the raw side binds the same text.
QString headId(int i) {
    return QStringLiteral("%1").arg(100000000 + i);
}

// Fills the same eight columns with the same values the raw statement binds, so both sides write
// identical rows.
FamiliesCompanion familyRow(int i) {
    FamiliesCompanion c =
        FamiliesCompanion::insert(QStringLiteral("رب الأسرة %1").arg(i), headId(i));
    // The index padded to six digits with zeros: i = 42 gives 0599000042.
    c.phone = QStringLiteral("0599%1").arg(i, 6, 10, QLatin1Char('0'));
    c.housingStatus = QStringLiteral("خيمة");
    c.workStatus = QStringLiteral("لا يعمل");
    c.membersCount = qint64(5);
    c.preDisplacementAddress = QStringLiteral("غزة - الرمال");
    // Null notes, matching bindNull(8) on the raw side.
    c.notes = std::nullopt;
    return c;
}

void TableObjects(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        AppDatabase db([path] { return path; });
        // Opening the new file happens here, waited on, so it is not part of the timed work.
        db.connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
        state.ResumeTiming();
        // All 20,000 inserts in one transaction, waited on so the time covers its commit.
        db.connection()
            .transaction<int>([&db](vsql::Session& s) {
                for (int i = 0; i < kFamilies; ++i) {
                    s.insert(db.families(), familyRow(i));
                }
                return 0;
            })
            .waitForFinished();
        state.PauseTiming();
        // Closing is kept out of the time; timing resumes so the loop can advance.
        db.close().waitForFinished();
        state.ResumeTiming();
    }
}

void RawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        benchsupport::SchemaFile file;
        {
            benchsupport::RawSqlite raw(file.path());
            // Prepared once outside the timed part and rebound for every row.
            benchsupport::RawStatement insert = raw.prepare(
                "INSERT INTO \"Family\" (\"head_name\", \"head_id\", \"phone\", \"members_count\", "
                "\"housing_status\", \"WorkStatus\", \"pre_displacement_address\", \"notes\") "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            state.ResumeTiming();
            raw.exec("BEGIN");
            for (int i = 0; i < kFamilies; ++i) {
                // Strings are built and encoded per row inside the time, as the table-object side
                // builds a companion per row.
                const QByteArray name = QStringLiteral("رب الأسرة %1").arg(i).toUtf8();
                const QByteArray id = headId(i).toUtf8();
                const QByteArray phone =
                    QStringLiteral("0599%1").arg(i, 6, 10, QLatin1Char('0')).toUtf8();
                const QByteArray housing = QStringLiteral("خيمة").toUtf8();
                const QByteArray work = QStringLiteral("لا يعمل").toUtf8();
                const QByteArray address = QStringLiteral("غزة - الرمال").toUtf8();
                insert.bindUtf8(1, name);
                insert.bindUtf8(2, id);
                insert.bindUtf8(3, phone);
                insert.bindInteger(4, 5);
                insert.bindUtf8(5, housing);
                insert.bindUtf8(6, work);
                insert.bindUtf8(7, address);
                insert.bindNull(8);
                insert.run();
            }
            raw.exec("COMMIT");
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

}  // namespace

// Five iterations in each of three repetitions, aggregates only.
BENCHMARK(TableObjects)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(RawSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Pairs the table-object run with the raw run for the ratio report.
    return benchsupport::runWithRatios(argc, argv, {{"TableObjects", "RawSqlite"}});
}
