// Our side of xlsx_import_bench, as one process: the workbook picked through the file-dialog seam,
// previewed, previewed again with the confirmed sheet and header row, and dry-run against an empty
// database, exactly as the import screen drives the service. Prints the summary's counts.
//
//   xlsx_import_bench_probe <workbook file>
#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>

#include "platform/async/when_finished.h"
#include "src/services/excel_import_service.h"

namespace {

// The open dialog answered by the command line.
class ScriptedOpenDialog : public vfiles::FileDialogs {
  public:
    explicit ScriptedOpenDialog(QString path) : path_(std::move(path)) {}
    QFuture<std::optional<QString>> openXlsx() override {
        return QtFuture::makeReadyFuture(std::optional<QString>(path_));
    }
    QFuture<std::optional<QString>> saveXlsx(const QString&, const QString&) override {
        return QtFuture::makeReadyFuture(std::optional<QString>());
    }

  private:
    QString path_;
};

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: xlsx_import_bench_probe <workbook>\n");
        return 2;
    }
    QTemporaryDir home;
    const QString databasePath = home.filePath(QStringLiteral("korvane.sqlite"));
    auto db = std::make_shared<AppDatabase>([databasePath] { return databasePath; });
    // The application has its database open long before anyone imports: so here, while the
    // workbook is picked.
    db->connection().execute(QStringLiteral("SELECT 1"));
    ExcelImportService service(std::make_shared<FamilyRepository>(db),
                               std::make_shared<ScriptedOpenDialog>(app.arguments().at(1)),
                               [] { return QDateTime::currentDateTime(); });
    int status = 1;
    const auto fail = [&status](const char* step) {
        std::fprintf(stderr, "%s failed\n", step);
        status = 1;
        QCoreApplication::quit();
    };
    vasync::whenFinished(
        service.pickExcelFile(), &app, [&](QFuture<std::optional<PickedExcelFile>> picked) {
            try {
                const std::optional<PickedExcelFile> file = picked.result();
                if (!file) {
                    fail("pick");
                    return;
                }
                const ExcelSheetPreview first = service.preview(*file);
                const ExcelSheetPreview confirmed =
                    service.preview(*file, first.headerRowIndex, first.selectedSheetName);
                vasync::whenFinished(
                    service.dryRunImport(confirmed.suggestedMapping, *file,
                                         confirmed.headerRowIndex, ExcelImportMode::upsert,
                                         confirmed.selectedSheetName),
                    &app, [&](QFuture<ExcelImportDryRunSummary> done) {
                        try {
                            const ExcelImportDryRunSummary s = done.result();
                            std::printf(
                                "rows %d create %d update %d corrupt %d errors %d "
                                "duplicates %d\n",
                                s.dataRows, s.toCreate, s.toUpdate, s.skippedCorrupt, s.errors,
                                s.duplicatesInFile);
                            status = 0;
                            QCoreApplication::quit();
                        } catch (...) {
                            fail("dry run");
                        }
                    });
            } catch (...) {
                fail("preview");
            }
        });
    app.exec();
    db->close().waitForFinished();
    return status;
}
