// The import of one workbook into one database file, as the application runs it, for the test
// that kills an import midway: prints "progress <rows done>" at every progress report of the
// importing phase and "done" at the end.
//
//   import_run_child <database file> <workbook file>
#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <cstdio>
#include <memory>

#include "platform/async/when_finished.h"
#include "src/services/excel_import_service.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        std::fprintf(stderr, "usage: import_run_child <database> <workbook>\n");
        return 2;
    }
    QFile workbook(args.at(2));
    if (!workbook.open(QIODevice::ReadOnly)) {
        return 2;
    }
    const QString databasePath = args.at(1);
    auto db = std::make_shared<AppDatabase>([databasePath] { return databasePath; });
    auto repository = std::make_shared<FamilyRepository>(db);
    ExcelImportService service(repository, nullptr, [] { return QDateTime::currentDateTime(); });
    const ExcelColumnMapping mapping = {{ImportField::headName, 0},
                                        {ImportField::headId, 1},
                                        {ImportField::spouseName, 2},
                                        {ImportField::spouseId, 3}};
    const QFuture<ExcelImportReport> report = service.importFile(
        std::make_shared<ImportCancellation>(), mapping,
        PickedExcelFile{workbook.readAll(), nullptr}, 0, ExcelImportMode::upsert,
        [](const ExcelImportProgress& p) {
            if (p.phase == ExcelImportPhase::importing) {
                std::printf("progress %d\n", p.done);
                std::fflush(stdout);
            }
        },
        QStringLiteral("الأسر"));
    int status = 1;
    vasync::whenFinished(report, &app, [&status](QFuture<ExcelImportReport> done) {
        try {
            std::printf("done %d\n", done.result().created);
            std::fflush(stdout);
            status = 0;
        } catch (...) {
        }
        QCoreApplication::quit();
    });
    app.exec();
    db->close().waitForFinished();
    return status;
}
