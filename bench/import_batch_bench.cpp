// 15,000 spreadsheet rows (a head and a spouse each) imported through
// FamilyRepository::importFamilyBundlesBatch in calls of 20 bundles, against the same rows
// through raw prepared sqlite3 statements in the same transactions of 20.
#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"
#include "bench/support/raw_sqlite.h"
#include "src/data/local/db/app_database.h"
#include "src/features/family/application/family_repository.h"

namespace {

// 15,000 bundles in calls of 20 make 750 calls.
constexpr int kBundles = 15000;
constexpr int kPerCall = 20;

// Row i gets head id 100000000 + i and spouse id 200000000 + i, so no two ids repeat. Its phone is
// zero-padded to six digits: i = 7 gives "0599000007". Empty texts are set explicitly; the raw
// side binds them as NULL.
ImportFamilyBundle sheetRow(int i) {
    ImportFamilyBundle b;
    FamilyDraft& f = b.family;
    f.headName = QStringLiteral("رب الأسرة %1").arg(i);
    f.headId = QString::number(100000000 + i);
    f.phone = QStringLiteral("0599%1").arg(i, 6, 10, QLatin1Char('0'));
    f.housingStatus = QStringLiteral("خيمة");
    f.accommodationStatus = QStringLiteral("");
    f.workStatus = QStringLiteral("لا يعمل");
    f.typeWork = QStringLiteral("");
    f.campName = QStringLiteral("المخيم");
    f.headGender = QStringLiteral("ذكر");
    f.headMaritalStatus = QStringLiteral("متزوج/ة");
    f.preDisplacementAddress = QStringLiteral("غزة - الرمال");
    f.postDisplacementAddress = QStringLiteral("");
    f.notes = QStringLiteral("");
    PersonDraft spouse;
    spouse.name = QStringLiteral("الزوجة %1").arg(i);
    spouse.nationalId = QString::number(200000000 + i);
    spouse.relationToHead = QStringLiteral("زوج/زوجة");
    b.spouse = spouse;
    return b;
}

QVector<QVector<ImportFamilyBundle>> sheetCalls() {
    QVector<QVector<ImportFamilyBundle>> calls;
    for (int i = 0; i < kBundles; i += kPerCall) {
        QVector<ImportFamilyBundle> call;
        // The min keeps a last short call if the bundle count is not a multiple of 20; here all
        // 750 calls are full.
        for (int j = i; j < std::min(kBundles, i + kPerCall); ++j) {
            call << sheetRow(j);
        }
        calls << call;
    }
    return calls;
}

// Built once on first use. main calls it before the runs, so building the rows is never timed.
const QVector<QVector<ImportFamilyBundle>>& calls() {
    static const QVector<QVector<ImportFamilyBundle>> c = sheetCalls();
    return c;
}

void Repository(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        auto db = std::make_shared<AppDatabase>([path] { return path; });
        // Executing a trivial statement and waiting opens the database and makes its tables before
        // timing resumes.
        db->connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
        FamilyRepository repo(db);
        state.ResumeTiming();
        // Each call is awaited before the next, so batches never overlap and the time is the sum
        // of 750 sequential imports.
        for (const QVector<ImportFamilyBundle>& call : calls()) {
            repo.importFamilyBundlesBatch(call).waitForFinished();
        }
        state.PauseTiming();
        // Pending events are delivered and the connection closed, untimed, before the folder is
        // removed at the end of the iteration.
        QCoreApplication::processEvents();
        db->close().waitForFinished();
        state.ResumeTiming();
    }
}

// The same tables come from SchemaFile. Foreign keys are turned on here because SQLite enables
// them per connection and leaves them off by default.
void RawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        benchsupport::SchemaFile file;
        {
            benchsupport::RawSqlite raw(file.path());
            raw.exec("PRAGMA foreign_keys = ON");
            benchsupport::RawStatement family = raw.prepare(
                "INSERT INTO \"Family\" (\"head_name\", \"head_id\", \"phone\", \"alt_phone\", "
                "\"members_count\", \"has_detailed_persons\", \"housing_status\", "
                "\"AccommodationStatus\", \"WorkStatus\", \"TypeWork\", \"CampName\", "
                "\"RepresentativeName\", \"pre_displacement_address\", "
                "\"post_displacement_address\", \"notes\") "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            benchsupport::RawStatement head = raw.prepare(
                "INSERT INTO \"Person\" (\"family_id\", \"name\", \"national_id\", "
                "\"gender\", \"relation_to_head\", \"marital_status\", \"is_head\") "
                "VALUES (?, ?, ?, ?, ?, ?, ?)");
            benchsupport::RawStatement spouse = raw.prepare(
                "INSERT INTO \"Person\" (\"family_id\", \"name\", \"national_id\", "
                "\"relation_to_head\", \"is_head\") VALUES (?, ?, ?, ?, ?)");
            const QString headRelation = QStringLiteral("رب الأسرة");
            state.ResumeTiming();
            for (const QVector<ImportFamilyBundle>& call : calls()) {
                // One transaction per call of 20, the same grouping as the repository side.
                raw.exec("BEGIN");
                for (const ImportFamilyBundle& b : call) {
                    const FamilyDraft& f = b.family;
                    family.bindText(1, f.headName);
                    family.bindText(2, f.headId);
                    family.bindOptionalText(3, f.phone);
                    family.bindOptionalText(4, f.altPhone);
                    // Two members, head and spouse, with detailed persons recorded.
                    family.bindInteger(5, 2);
                    family.bindInteger(6, 1);
                    family.bindOptionalText(7, f.housingStatus);
                    family.bindOptionalText(8, f.accommodationStatus);
                    family.bindOptionalText(9, f.workStatus);
                    family.bindOptionalText(10, f.typeWork);
                    family.bindOptionalText(11, f.campName);
                    family.bindOptionalText(12, f.representativeName);
                    family.bindOptionalText(13, f.preDisplacementAddress);
                    family.bindOptionalText(14, f.postDisplacementAddress);
                    family.bindOptionalText(15, f.notes);
                    family.run();
                    // Read straight after the family insert; the person inserts below would change
                    // it.
                    const qint64 familyId = raw.lastInsertRowid();
                    head.bindInteger(1, familyId);
                    head.bindText(2, f.headName);
                    head.bindText(3, f.headId);
                    head.bindOptionalText(4, f.headGender);
                    head.bindText(5, headRelation);
                    head.bindOptionalText(6, f.headMaritalStatus);
                    head.bindInteger(7, 1);
                    head.run();
                    spouse.bindInteger(1, familyId);
                    // Every sheetRow sets a spouse, so dereferencing is sound here.
                    spouse.bindText(2, b.spouse->name);
                    spouse.bindText(3, b.spouse->nationalId);
                    spouse.bindOptionalText(4, b.spouse->relationToHead);
                    spouse.bindInteger(5, 0);
                    spouse.run();
                }
                raw.exec("COMMIT");
            }
            state.PauseTiming();
        }
        state.ResumeTiming();
    }
}

}  // namespace

// One full import of 15,000 bundles into a fresh file per repetition; the median of 3 feeds the
// ratio.
BENCHMARK(Repository)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);
BENCHMARK(RawSqlite)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    calls();
    return benchsupport::runWithRatios(argc, argv, {{"Repository", "RawSqlite"}});
}
