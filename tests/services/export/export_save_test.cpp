/*
 * Tests how the export and import services save workbooks. Building and checking must fail before
 * any dialog opens. A name typed in the name dialog becomes the name offered by the save dialog.
 * Cancelling either dialog writes nothing, and a vanished parent stops the save. An existing file
 * is replaced, but only when the write succeeds. Each save returns a future that is either awaited
 * for its path or turned into failure text by failureOf. The scripted dialogs answer from queued
 * replies and record every request, so tests can check what was asked.
 */
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QObject>
#include <functional>

#include "src/core/errors/failure_explanation.h"
#include "src/services/excel_export_service_provider.h"
#include "src/services/excel_import_service.h"
#include "src/services/excel_save_ui.h"
#include "tests/services/export/export_fixture.h"
#include "tests/support/failures.h"

namespace {

// Returns an empty array when the file cannot be opened, so a comparison with old content fails
// instead of stopping the test.
QByteArray readAll(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// An ASSERT here only returns from this helper. The calling test carries on, with the failure
// recorded.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Hidden and system entries are listed too, so a temporary file left behind by a save would show
// up.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
}

// Before each test there is one family with its head, enough for a one-row export.
class ExportSaveTest : public ExportTest {
  protected:
    void SetUp() override {
        insertFamily(1, QStringLiteral("400000001"), QStringLiteral("أحمد"));
        insertPerson(11, 1, QStringLiteral("أحمد"), QStringLiteral("400000001"), true);
    }

    // Built without a repository. These tests use only its template and error-row saves, and the
    // clock can be swapped to make file names differ.
    ExcelImportService importService(ExcelClock clock = ExportTest::clock()) {
        return ExcelImportService(nullptr, filesPtr(), std::move(clock));
    }
    std::shared_ptr<vfiles::FileDialogs> filesPtr() { return dialogs().fileDialogs; }

    AidType aidType(const QString& name = QStringLiteral("سلال")) {
        AidType aid;
        aid.id = 1;
        aid.name = name;
        return aid;
    }
    // One row for family 1. Following the status lambda in the workbook tests, the two flags read
    // as received and not paid.
    QVector<ScopedFamilyAidStatus> aidRows() {
        return {ScopedFamilyAidStatus{family(1), true, false}};
    }

    template <class T>
    QString failure(QFuture<T> f) {
        return failureOf(std::move(f));
    }

    // A plain QObject stands for the screen. Only its lifetime matters to the saves.
    QObject screen_;
};

}  // namespace

TEST_F(ExportSaveTest, BuildFailuresComeBeforeAnyDialog) {
    // The note is 32,768 characters long, one past the 32,767 the expected message names.
    exec(QStringLiteral("INSERT INTO Family (id, head_name, head_id, notes) VALUES (2, 'x', "
                        "'400000002', ?)"),
         {QString(32768, QLatin1Char('n'))});
    // This emoji takes two UTF-16 units, so 16,384 copies make 32,768 units. The limit is counted
    // in UTF-16 units, not characters.
    exec(QStringLiteral("INSERT INTO Family (id, head_name, head_id) VALUES (3, ?, '400000003')"),
         {QString::fromUtf8("😀").repeated(16384)});
    ExcelExportService exports = service();
    ExcelImportReport wide;
    wide.headerLabels = {QStringLiteral("عمود 1")};
    // One rejected line, numbered 7, whose only cell is one unit over the limit.
    wide.errorRows = {{7, QStringLiteral("سبب"), {QString(32768, QLatin1Char('z'))}}};
    const QString tooLong =
        QStringLiteral("Exception: نص «%1» أطول من 32767 حرفًا (%2)، ولا تتسع له خلية Excel.");
    struct Case {
        const char* name;
        std::function<QFuture<std::optional<QString>>()> save;
        QString failure;
    };
    // The family export takes 31 column flags and the aid export 17. A wrong length is an argument
    // error, and all flags false asks for at least one column. The aid cases passing {} as the
    // selection go past the flag checks, so their failures come from the rows.
    const QVector<Case> cases = {
        {"31 false flags",
         [&] {
             return exports.saveExportWithPicker(&screen_, std::nullopt, QVector<bool>(31, false));
         },
         QStringLiteral("Exception: اختر عمودًا واحدًا على الأقل للتصدير.")},
        {"30 flags",
         [&] {
             return exports.saveExportWithPicker(&screen_, std::nullopt, QVector<bool>(30, true));
         },
         QStringLiteral("Invalid argument(s): columnSelection يجب أن يكون طوله 31")},
        {"17 false aid flags",
         [&] {
             return exports.saveAidExportWithPicker(QStringLiteral("2026-01-05"), aidType(),
                                                    QVector<bool>(17, false), &screen_, aidRows());
         },
         QStringLiteral("Exception: اختر عمودًا واحدًا على الأقل للتصدير.")},
        {"16 aid flags",
         [&] {
             return exports.saveAidExportWithPicker(QStringLiteral("2026-01-05"), aidType(),
                                                    QVector<bool>(16, true), &screen_, aidRows());
         },
         QStringLiteral("Invalid argument(s): columnSelection يجب أن يكون طوله 17")},
        {"no aid rows",
         [&] {
             return exports.saveAidExportWithPicker(QStringLiteral("2026-01-05"), aidType(), {},
                                                    &screen_, {});
         },
         QStringLiteral("Exception: لا توجد صفوف للتصدير.")},
        {"a note of 32,768 characters in the aid export",
         [&] {
             // Only family 2, whose long note must be caught while the aid rows are built.
             return exports.saveAidExportWithPicker(
                 QStringLiteral("2026-01-05"), aidType(), {}, &screen_,
                 {ScopedFamilyAidStatus{family(2), false, false}});
         },
         tooLong.arg(QStringLiteral("ملاحظات"), QStringLiteral("العائلة 400000002"))},
        {"a head name of 32,768 UTF-16 units in 16,384 characters",
         [&] { return exports.saveExportWithPicker(&screen_, QVector<qint64>{3}); },
         tooLong.arg(QStringLiteral("اسم رب الأسرة"), QStringLiteral("العائلة 400000003"))},
        {"a rejected cell of 32,768 characters",
         [&] { return importService().saveImportErrorsWithPicker(wide); },
         tooLong.arg(QStringLiteral("عمود 1"), QStringLiteral("السطر 7"))},
        {"a report without error rows",
         [&] { return importService().saveImportErrorsWithPicker(ExcelImportReport{}); },
         QStringLiteral("Exception: لا توجد صفوف أخطاء لتصديرها.")},
    };
    // Each case must fail with exactly its text while no dialog has received a request. This shows
    // the build and its checks run before the name is asked for.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failure(c.save()), c.failure);
        EXPECT_TRUE(sawNoDialog());
    }
}

TEST_F(ExportSaveTest, TextOfExactlyTheLimitIsWrittenAndSaved) {
    // 32,767 characters, exactly at the limit, must be accepted.
    exec(QStringLiteral("UPDATE Family SET notes = ? WHERE id = 1"),
         {QString(32767, QLatin1Char('n'))});
    prompt().answer(QStringLiteral("مساعدات"));
    files().answer(outPath(QStringLiteral("مساعدات.xlsx")));
    const auto saved = await(service().saveAidExportWithPicker(QStringLiteral("2026-01-05"),
                                                               aidType(), {}, &screen_, aidRows()));
    ASSERT_EQ(saved, outPath(QStringLiteral("مساعدات.xlsx")));
    const QJsonObject sheet =
        dump(readAll(*saved)).value(QStringLiteral("sheets")).toArray().at(0).toObject();
    // Row index 2 is the first data row, and column 16 is the last aid column, which holds the
    // family's note.
    EXPECT_EQ(grid(sheet).at(2).at(16).toString().size(), 32767);
}

TEST_F(ExportSaveTest, NameDialogThenSaveDialog) {
    struct Case {
        const char* name;
        QString suggested;
        QString typed;
        QString shown;    // in the name dialog's field
        QString offered;  // to the save dialog
    };
    // The field shows the suggestion trimmed and without ".xlsx". A typed ".xlsx" of any case is
    // kept, and otherwise one is appended. Slash, backslash, colon, *, ?, ", <, >, | and control
    // characters become underscores. For example, 'a*b?"<>|\x' followed by U+0001 and "y" gives
    // "a_b______x_y".
    const QVector<Case> cases = {
        {"confirmed unchanged", QStringLiteral("تصدير.xlsx"), QStringLiteral("تصدير"),
         QStringLiteral("تصدير"), QStringLiteral("تصدير.xlsx")},
        {"an upper-case extension is kept", QStringLiteral("a.XLSX"), QStringLiteral("Report.XLSX"),
         QStringLiteral("a"), QStringLiteral("Report.XLSX")},
        {"no extension", QStringLiteral("a"), QStringLiteral("report"), QStringLiteral("a"),
         QStringLiteral("report.xlsx")},
        {"blanks around", QStringLiteral(" b.xlsx "), QStringLiteral("  r  "), QStringLiteral("b"),
         QStringLiteral("r.xlsx")},
        {"characters that make folders or that the platform refuses", QStringLiteral("c"),
         QStringLiteral("2026/01/05 10:30 a*b?\"<>|\\x") + QChar(1) + QStringLiteral("y"),
         QStringLiteral("c"), QStringLiteral("2026_01_05 10_30 a_b______x_y.xlsx")},
    };
    // Each case queues one answer per dialog, so last() holds this case's requests.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        prompt().answer(c.typed);
        files().answer(QStringLiteral("/chosen/path.xlsx"));
        EXPECT_EQ(
            await(pickExcelSavePath(dialogs(), &screen_, QStringLiteral("عنوان"), c.suggested)),
            std::optional<QString>(QStringLiteral("/chosen/path.xlsx")));
        EXPECT_EQ(prompt().requests().last(), c.shown);
        EXPECT_EQ(files().requests().last().suggestedName, c.offered);
        EXPECT_EQ(files().requests().last().title, QStringLiteral("عنوان"));
    }
}

TEST_F(ExportSaveTest, CancelInEitherDialogWritesNothing) {
    // Cancelling the name dialog stops the save before the save dialog. The prompt received the
    // family suggestion, built from the fixed clock, without its extension.
    prompt().cancel();
    EXPECT_EQ(await(service().saveExportWithPicker(&screen_, std::nullopt)), std::nullopt);
    EXPECT_EQ(prompt().requests(), QStringList{QStringLiteral("تصدير_العائلات_2026-01-05_09-07")});
    EXPECT_TRUE(files().requests().isEmpty());

    prompt().answer(QStringLiteral("x"));
    // A name is given but the save dialog cancels. There is one save request, and the output
    // folder stays empty: no file and no temporary file.
    files().cancel();
    EXPECT_EQ(await(service().saveAidExportWithPicker(QStringLiteral("2026-01-05"), aidType(), {},
                                                      &screen_, aidRows())),
              std::nullopt);
    EXPECT_EQ(files().requests().size(), 1);
    EXPECT_EQ(files().requests().last().title, QStringLiteral("حفظ تصدير المساعدات"));
    EXPECT_TRUE(entries(outPath(QString())).isEmpty());
}

TEST_F(ExportSaveTest, NothingWhenTheScreenWentDuringTheBuild) {
    // The screen is deleted while the build is still running. The save ends with nullopt and no
    // dialog is asked.
    auto* screen = new QObject;
    QFuture<std::optional<QString>> saved = service().saveExportWithPicker(screen, std::nullopt);
    delete screen;
    EXPECT_EQ(await(saved), std::nullopt);
    EXPECT_TRUE(sawNoDialog());
}

TEST_F(ExportSaveTest, ReplacesAnExistingFile) {
    const QString path = outPath(QStringLiteral("old.xlsx"));
    writeAll(path, "old content");
    prompt().answer(QStringLiteral("old"));
    files().answer(path);
    EXPECT_EQ(await(service().saveExportWithPicker(&screen_, std::nullopt)), path);
    EXPECT_EQ(files().requests().last().title, QStringLiteral("حفظ تصدير العائلات"));
    const QByteArray written = readAll(path);
    // An xlsx workbook is a zip archive, so its bytes start with the zip signature "PK".
    EXPECT_TRUE(written.startsWith("PK"));
    // Three rows: title, header and the one family.
    EXPECT_EQ(grid(dump(written).value(QStringLiteral("sheets")).toArray().at(0).toObject()).size(),
              3);
    // Only old.xlsx is left with "old" in its name: no side copy or temporary file named after it
    // remains.
    EXPECT_EQ(entries(outPath(QString())).filter(QStringLiteral("old")),
              QStringList{QStringLiteral("old.xlsx")});
}

// CI runs as root, where folder permissions stop nothing: the file-size limit does.
TEST_F(ExportSaveTest, AFailingWriteKeepsTheOldFile) {
    const QString path = outPath(QStringLiteral("kept.xlsx"));
    const QByteArray old = "the old workbook";
    writeAll(path, old);
    const QByteArray bytes(256 * 1024, 'x');
    // Fork so the file-size limit and the failing write affect only the child, not the test
    // process.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, writing past the limit fails with an error instead of killing the
        // child.
        signal(SIGXFSZ, SIG_IGN);
        // The limit is 64 KiB and the bytes are 256 KiB, so the write cannot complete.
        const rlimit limit{64 * 1024, 64 * 1024};
        setrlimit(RLIMIT_FSIZE, &limit);
        // Exit codes: 1 when no exception is thrown, 0 for the expected error, 2 for a wrong text
        // or kind, 3 for any other exception.
        int code = 1;
        try {
            writeExcelFile(path, bytes);
        } catch (const ExcelSaveError& e) {
            // Told as a full disk, the sentence the failure line puts before the text.
            code = e.text() == QStringLiteral("تعذر حفظ الملف: kept.xlsx") &&
                           failureKindOf(std::current_exception()) == FailureKind::DiskFull
                       ? 0
                       : 2;
        } catch (...) {
            code = 3;
        }
        // _exit leaves without running exit handlers or the test framework's teardown in the
        // child.
        _exit(code);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The old bytes must still be there, with no temporary file next to them.
    EXPECT_EQ(readAll(path), old);
    EXPECT_EQ(entries(outPath(QString())), QStringList{QStringLiteral("kept.xlsx")});
}

TEST_F(ExportSaveTest, AVanishedFolderKeepsTheOldFile) {
    QDir out(outPath(QString()));
    ASSERT_TRUE(out.mkdir(QStringLiteral("chosen")));
    const QString path = out.filePath(QStringLiteral("chosen/report.xlsx"));
    writeAll(path, "old report");
    prompt().answer(QStringLiteral("report"));
    // hold keeps the save dialog open until release, so the folder can be removed in between.
    files().hold();
    QFuture<std::optional<QString>> saved = service().saveExportWithPicker(&screen_, std::nullopt);
    // Wait until the save dialog is actually open before moving the folder.
    ASSERT_TRUE(testsupport::waitUntil([&] { return files().openDialogs() == 1; }));
    // The folder goes (renamed away, as a drive unplugged) while the save dialog is open.
    ASSERT_TRUE(out.rename(QStringLiteral("chosen"), QStringLiteral("moved")));
    // The dialog answers with a path whose folder no longer exists.
    files().release(path);
    // The failure names only the file, not the folder.
    EXPECT_EQ(failure(saved), QStringLiteral("تعذر حفظ الملف: report.xlsx"));
    EXPECT_EQ(readAll(out.filePath(QStringLiteral("moved/report.xlsx"))), "old report");
    EXPECT_EQ(entries(out.filePath(QStringLiteral("moved"))),
              QStringList{QStringLiteral("report.xlsx")});
}

TEST_F(ExportSaveTest, SuggestedNames) {
    // The slashes in the aid name and the date become underscores.
    EXPECT_EQ(ExcelExportService::suggestedArabicAidFileName(aidType(QStringLiteral("سلال/غذائية")),
                                                             QStringLiteral("2026/01/05 10:30")),
              QStringLiteral("تصدير_مساعدة_سلال_غذائية_2026_01_05.xlsx"));
    // A blank aid name falls back to a default word, and the date is trimmed.
    EXPECT_EQ(ExcelExportService::suggestedArabicAidFileName(aidType(QStringLiteral("  ")),
                                                             QStringLiteral(" 2026-01-05 ")),
              QStringLiteral("تصدير_مساعدة_مساعدة_2026-01-05.xlsx"));
    EXPECT_EQ(ExcelExportService::suggestedArabicAidFileName(aidType(QStringLiteral("a:b")),
                                                             QStringLiteral("2026-1-5")),
              QStringLiteral("تصدير_مساعدة_a_b_2026-1-5.xlsx"));
    // The family name comes from the fixed clock, cut to the minute.
    EXPECT_EQ(service().suggestedArabicFamilyFileName(),
              QStringLiteral("تصدير_العائلات_2026-01-05_09-07.xlsx"));

    // The aid name reaches the name dialog without its extension.
    prompt().cancel();
    // The prompt cancels, so nothing is written. Awaiting still lets the name dialog be asked.
    await(service().saveAidExportWithPicker(QStringLiteral("2026/01/05 10:30"),
                                            aidType(QStringLiteral("سلال/غذائية")), {}, &screen_,
                                            aidRows()));
    EXPECT_EQ(prompt().requests().last(), QStringLiteral("تصدير_مساعدة_سلال_غذائية_2026_01_05"));
}

TEST_F(ExportSaveTest, TemplateAndErrorRowsGoStraightToTheSaveDialog) {
    // Each clock call returns ms and then adds one, so consecutive saves get different times.
    qint64 ms = QDateTime(QDate(2026, 1, 5), QTime(9, 7)).toMSecsSinceEpoch();
    ExcelImportService import =
        importService([&ms] { return QDateTime::fromMSecsSinceEpoch(ms++); });
    // Replies are used in queue order: the first template save gets the path and the second gets
    // the cancel.
    files().answer(outPath(QStringLiteral("template.xlsx")));
    files().cancel();
    EXPECT_EQ(await(import.saveImportTemplateWithPicker()),
              outPath(QStringLiteral("template.xlsx")));
    EXPECT_EQ(await(import.saveImportTemplateWithPicker()), std::nullopt);
    ASSERT_EQ(files().requests().size(), 2);
    EXPECT_EQ(files().requests().at(0).title, QStringLiteral("حفظ قالب الاستيراد"));
    EXPECT_TRUE(files().requests().at(0).suggestedName.startsWith(
        QStringLiteral("قالب_استيراد_العائلات_")));
    // The names differ because the clock moved on by a millisecond between the two saves.
    EXPECT_NE(files().requests().at(0).suggestedName, files().requests().at(1).suggestedName);
    EXPECT_TRUE(readAll(outPath(QStringLiteral("template.xlsx"))).startsWith("PK"));

    ExcelImportReport report;
    report.errorRows = {{3, QStringLiteral("سبب"), {}}};
    files().answer(outPath(QStringLiteral("errors.xlsx")));
    EXPECT_EQ(await(import.saveImportErrorsWithPicker(report)),
              outPath(QStringLiteral("errors.xlsx")));
    EXPECT_EQ(files().requests().last().title, QStringLiteral("حفظ ملف أخطاء الاستيراد"));
    // The last value the clock handed out is ms - 1, and it names the error file.
    EXPECT_EQ(files().requests().last().suggestedName,
              QStringLiteral("import_errors_%1.xlsx").arg(ms - 1));
    // Template and error-row saves go straight to the save dialog without asking for a name.
    EXPECT_TRUE(prompt().requests().isEmpty());
}

// The template as the import reads it: picked, previewed and dry-run by the real import.
TEST_F(ExportSaveTest, TheTemplateImportsAsItsHeaderAndNoData) {
    // The repository borrows the fixture's database through the same non-owning pointer as
    // service().
    auto repository = std::make_shared<FamilyRepository>(
        std::shared_ptr<AppDatabase>(std::shared_ptr<AppDatabase>(), &db()));
    ExcelImportService import(repository, filesPtr(), clock());
    const QString path = outPath(QStringLiteral("template.xlsx"));
    files().answer(path);
    ASSERT_EQ(await(import.saveImportTemplateWithPicker()), path);
    // The same path is queued again, this time for the open-file dialog.
    files().answer(path);
    const std::optional<PickedExcelFile> picked = await(import.pickExcelFile());
    ASSERT_TRUE(picked.has_value());
    const ExcelSheetPreview preview = import.preview(*picked);
    EXPECT_EQ(preview.sheetNames, QStringList{QStringLiteral("قالب الاستيراد")});
    // The header is the third row, at zero-based index 2, after the title and the hint.
    EXPECT_EQ(preview.headerRowIndex, 2);
    EXPECT_EQ(preview.suggestedMapping.size(), 18);
    // "نوع المأوى" (column 11) and "حالة الإقامة" (column 14) stay unmapped.
    const QList<int> columns = preview.suggestedMapping.values();
    EXPECT_FALSE(columns.contains(11));
    EXPECT_FALSE(columns.contains(14));
    EXPECT_EQ(preview.suggestedMapping.value(ImportField::headId, -1), 1);
    const ExcelImportDryRunSummary summary =
        await(import.dryRunImport(preview.suggestedMapping, *picked, preview.headerRowIndex,
                                  ExcelImportMode::upsert, preview.selectedSheetName));
    // The template has no data rows, so the dry run reports nothing, equal to a default summary.
    EXPECT_EQ(summary, ExcelImportDryRunSummary{});
}

// The service follows the dialogs set in the container: a test's scripted ones, the app's own.
TEST(ExcelExportServiceProviderTest, RebuiltWhenTheDialogsChange) {
    vprov::ProviderContainer container;
    // Reading twice without any change returns the same instance.
    const std::shared_ptr<ExcelExportService> first = container.read(excelExportServiceProvider);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(container.read(excelExportServiceProvider), first);
    container.setState(
        excelFileNamePromptProvider,
        std::shared_ptr<ExcelFileNamePrompt>(std::make_shared<ScriptedFileNamePrompt>()));
    // Setting a new prompt in the container must yield a new service.
    EXPECT_NE(container.read(excelExportServiceProvider), first);
    container.dispose();
}
