// 15,000 spreadsheet rows (a head and a spouse each) imported through
// FamilyRepository::importFamilyBundlesBatch in calls of 20 bundles, against the same rows
// through raw prepared sqlite3 statements in the same transactions of 20.
#include <sqlite3.h>
#include <QCoreApplication>
#include <QTemporaryDir>

#include "bench/support/ratio_reporter.h"
#include "src/data/local/db/app_database.h"
#include "src/features/family/application/family_repository.h"

namespace {

constexpr int kBundles = 15000;
constexpr int kPerCall = 20;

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
        for (int j = i; j < std::min(kBundles, i + kPerCall); ++j) {
            call << sheetRow(j);
        }
        calls << call;
    }
    return calls;
}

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
        db->connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
        FamilyRepository repo(db);
        state.ResumeTiming();
        for (const QVector<ImportFamilyBundle>& call : calls()) {
            repo.importFamilyBundlesBatch(call).waitForFinished();
        }
        state.PauseTiming();
        QCoreApplication::processEvents();
        db->close().waitForFinished();
        state.ResumeTiming();
    }
}

class Statement {
  public:
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    void text(int i, const QString& v) {
        const QByteArray bytes = v.toUtf8();
        sqlite3_bind_text(stmt_, i, bytes.constData(), static_cast<int>(bytes.size()),
                          SQLITE_TRANSIENT);
    }
    void optionalText(int i, const std::optional<QString>& v) {
        if (v && !v->isEmpty()) {
            text(i, *v);
        } else {
            sqlite3_bind_null(stmt_, i);
        }
    }
    void integer(int i, qint64 v) { sqlite3_bind_int64(stmt_, i, v); }
    void run() {
        sqlite3_step(stmt_);
        sqlite3_reset(stmt_);
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

void RawSqlite(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bench.sqlite"));
        {
            AppDatabase db([path] { return path; });
            db.connection().execute(QStringLiteral("SELECT 1")).waitForFinished();
            db.close().waitForFinished();
        }
        sqlite3* raw = nullptr;
        sqlite3_open(path.toUtf8().constData(), &raw);
        sqlite3_exec(raw, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
        {
            Statement family(
                raw,
                "INSERT INTO \"Family\" (\"head_name\", \"head_id\", \"phone\", \"alt_phone\", "
                "\"members_count\", \"has_detailed_persons\", \"housing_status\", "
                "\"AccommodationStatus\", \"WorkStatus\", \"TypeWork\", \"CampName\", "
                "\"RepresentativeName\", \"pre_displacement_address\", "
                "\"post_displacement_address\", \"notes\") "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            Statement head(raw,
                           "INSERT INTO \"Person\" (\"family_id\", \"name\", \"national_id\", "
                           "\"gender\", \"relation_to_head\", \"marital_status\", \"is_head\") "
                           "VALUES (?, ?, ?, ?, ?, ?, ?)");
            Statement spouse(raw,
                             "INSERT INTO \"Person\" (\"family_id\", \"name\", \"national_id\", "
                             "\"relation_to_head\", \"is_head\") VALUES (?, ?, ?, ?, ?)");
            const QString headRelation = QStringLiteral("رب الأسرة");
            state.ResumeTiming();
            for (const QVector<ImportFamilyBundle>& call : calls()) {
                sqlite3_exec(raw, "BEGIN", nullptr, nullptr, nullptr);
                for (const ImportFamilyBundle& b : call) {
                    const FamilyDraft& f = b.family;
                    family.text(1, f.headName);
                    family.text(2, f.headId);
                    family.optionalText(3, f.phone);
                    family.optionalText(4, f.altPhone);
                    family.integer(5, 2);
                    family.integer(6, 1);
                    family.optionalText(7, f.housingStatus);
                    family.optionalText(8, f.accommodationStatus);
                    family.optionalText(9, f.workStatus);
                    family.optionalText(10, f.typeWork);
                    family.optionalText(11, f.campName);
                    family.optionalText(12, f.representativeName);
                    family.optionalText(13, f.preDisplacementAddress);
                    family.optionalText(14, f.postDisplacementAddress);
                    family.optionalText(15, f.notes);
                    family.run();
                    const qint64 familyId = sqlite3_last_insert_rowid(raw);
                    head.integer(1, familyId);
                    head.text(2, f.headName);
                    head.text(3, f.headId);
                    head.optionalText(4, f.headGender);
                    head.text(5, headRelation);
                    head.optionalText(6, f.headMaritalStatus);
                    head.integer(7, 1);
                    head.run();
                    spouse.integer(1, familyId);
                    spouse.text(2, b.spouse->name);
                    spouse.text(3, b.spouse->nationalId);
                    spouse.optionalText(4, b.spouse->relationToHead);
                    spouse.integer(5, 0);
                    spouse.run();
                }
                sqlite3_exec(raw, "COMMIT", nullptr, nullptr, nullptr);
            }
            state.PauseTiming();
        }
        sqlite3_close(raw);
        state.ResumeTiming();
    }
}

}  // namespace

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
