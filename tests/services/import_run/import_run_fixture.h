#pragma once

#include <sqlite3.h>
#include <QDateTime>
#include <QMutex>
#include <QStringList>
#include <memory>
#include <optional>

#include "src/services/excel_import_service.h"
#include "tests/features/family/application/repository_fixture.h"
#include "tests/support/xlsx_test_package.h"

// Texts as inline strings (shared strings: sharedSheetRow); an empty text leaves the cell out.
inline testsupport::XlsxTestRow sheetRow(const QStringList& texts) {
    testsupport::XlsxTestRow cells;
    for (const QString& text : texts) {
        cells << (text.isEmpty() ? testsupport::XlsxTestCell()
                                 : testsupport::XlsxTestCell::inlineString(text));
    }
    return cells;
}

inline testsupport::XlsxTestRow sharedSheetRow(const QStringList& texts) {
    testsupport::XlsxTestRow cells;
    for (const QString& text : texts) {
        cells << (text.isEmpty() ? testsupport::XlsxTestCell()
                                 : testsupport::XlsxTestCell::sharedString(text));
    }
    return cells;
}

// The import service over its own connection to the fixture's database file, so that the test
// sees every statement the import sends (and may act between two of them through a second
// connection, as another copy of the program would). The fixture's repository seeds and reads.
class ImportRunTest : public RepositoryTest {
  protected:
    ImportRunTest() {
        serviceDb_ = std::make_shared<AppDatabase>([p = path()] { return p; },
                                                   [this](const QString& sql) { observe(sql); });
        serviceRepo_ = std::make_shared<FamilyRepository>(serviceDb_);
        service_ = std::make_unique<ExcelImportService>(
            serviceRepo_, nullptr, [] { return QDateTime::currentDateTime(); });
        // Opened now, so that its opening steps are no part of what a test observes.
        testsupport::await(serviceDb_->connection().execute(QStringLiteral("SELECT 1")));
        forgetServiceStatements();
    }
    ~ImportRunTest() override {
        service_.reset();
        serviceRepo_.reset();
        testsupport::await(serviceDb_->close());
    }

    ExcelImportService& service() { return *service_; }

    static inline const QString kSheet = QStringLiteral("الأسر");

    // The columns of most sheets here, and the mapping the user confirmed for them.
    static QStringList labels() {
        return {QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                QStringLiteral("رقم الجوال"),    QStringLiteral("اسم الزوجة"),
                QStringLiteral("هوية الزوجة"),   QStringLiteral("عدد الأفراد"),
                QStringLiteral("ملاحظات")};
    }
    static ExcelColumnMapping mapping() {
        return {{ImportField::headName, 0},   {ImportField::headId, 1},
                {ImportField::phone, 2},      {ImportField::spouseName, 3},
                {ImportField::spouseId, 4},   {ImportField::membersCount, 5},
                {ImportField::familyNotes, 6}};
    }

    static testsupport::XlsxTestRow row(const QStringList& texts) { return sheetRow(texts); }

    // The labels' row first, then the given rows; bytes as the import gets them from a file that
    // was not picked (so the run sanitises them itself).
    static PickedExcelFile sheetFile(const QVector<testsupport::XlsxTestRow>& rows,
                                     const QStringList& header = labels()) {
        QVector<testsupport::XlsxTestRow> all{row(header)};
        all += rows;
        return PickedExcelFile{testsupport::XlsxTestPackage().sheet(kSheet, all).bytes(), nullptr};
    }

    // A new family per row, with a spouse.
    static QVector<testsupport::XlsxTestRow> newFamilies(int count, int firstId = 400000000) {
        QVector<testsupport::XlsxTestRow> rows;
        for (int i = 0; i < count; ++i) {
            rows << row({QStringLiteral("رب %1").arg(i),
                         QString::number(firstId + i),
                         {},
                         QStringLiteral("زوجة %1").arg(i),
                         QString::number(firstId + 50000000 + i)});
        }
        return rows;
    }

    ExcelImportDryRunSummary dryRun(const PickedExcelFile& file,
                                    ExcelImportMode mode = ExcelImportMode::upsert,
                                    const ExcelColumnMapping& map = mapping()) {
        return await(service().dryRunImport(map, file, 0, mode, kSheet));
    }

    ExcelImportReport import(
        const PickedExcelFile& file, ExcelImportMode mode = ExcelImportMode::upsert,
        const ExcelColumnMapping& map = mapping(), ExcelImportProgressCallback onProgress = {},
        std::shared_ptr<ImportCancellation> cancellation = std::make_shared<ImportCancellation>()) {
        return testsupport::await(service().importFile(std::move(cancellation), map, file, 0, mode,
                                                       std::move(onProgress), kSheet),
                                  20000);
    }

    // From now on, every read of the head-id map is preceded by the deletion of the family with
    // this head id by another connection: the family is among the existing head ids the import
    // read just before, but missing from its map.
    void vanishBeforeEachMapRead(const QString& headId) {
        QMutexLocker lock(&observed_);
        vanishing_ = headId;
    }

    // The import's transactions, each as the number of families it inserted, in order.
    QVector<int> familyInsertsPerTransaction() {
        testsupport::drainEvents(10);
        QMutexLocker lock(&observed_);
        QVector<int> perTransaction;
        bool open = false;
        for (const QString& sql : std::as_const(serviceStatements_)) {
            if (sql == QLatin1String("BEGIN IMMEDIATE")) {
                perTransaction << 0;
                open = true;
            } else if (sql == QLatin1String("COMMIT") || sql == QLatin1String("ROLLBACK")) {
                open = false;
            } else if (open && sql.startsWith(QLatin1String("INSERT INTO \"Family\""))) {
                ++perTransaction.last();
            }
        }
        return perTransaction;
    }

    void forgetServiceStatements() {
        QMutexLocker lock(&observed_);
        serviceStatements_.clear();
    }

    qint64 familyIdOf(const QString& headId) {
        const auto rows =
            select(QStringLiteral("SELECT id FROM Family WHERE head_id = ?"), {headId});
        return rows.isEmpty() ? 0 : rows.first().at(0).toInt();
    }

    // The service's connection may grow the file by `pages` pages more, and no further: a write
    // past that fails with SQLITE_FULL, as on a full disk.
    void limitServiceFileGrowth(int pages) {
        const qint64 now =
            await(serviceDb_->connection().select(QStringLiteral("PRAGMA page_count")))
                .first()
                .at(0)
                .toInt();
        await(serviceDb_->connection().execute(
            QStringLiteral("PRAGMA max_page_count = %1").arg(now + pages)));
    }

  private:
    // On the service's database worker, before the statement is prepared.
    void observe(const QString& sql) {
        QMutexLocker lock(&observed_);
        serviceStatements_ << sql;
        if (vanishing_ && sql == QLatin1String("SELECT id, head_id AS headId FROM Family")) {
            deleteFamilyElsewhere(*vanishing_);
        }
    }

    void deleteFamilyElsewhere(const QString& headId) const {
        sqlite3* other = nullptr;
        if (sqlite3_open(path().toUtf8().constData(), &other) == SQLITE_OK) {
            sqlite3_busy_timeout(other, 5000);
            sqlite3_exec(other, "PRAGMA foreign_keys = ON", nullptr, nullptr, nullptr);
            sqlite3_stmt* stmt = nullptr;
            if (sqlite3_prepare_v2(other, "DELETE FROM Family WHERE head_id = ?", -1, &stmt,
                                   nullptr) == SQLITE_OK) {
                const QByteArray id = headId.toUtf8();
                sqlite3_bind_text(stmt, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
                sqlite3_step(stmt);
            }
            sqlite3_finalize(stmt);
        }
        sqlite3_close(other);
    }

    QMutex observed_;
    QStringList serviceStatements_;
    std::optional<QString> vanishing_;
    std::shared_ptr<AppDatabase> serviceDb_;
    std::shared_ptr<FamilyRepository> serviceRepo_;
    std::unique_ptr<ExcelImportService> service_;
};
