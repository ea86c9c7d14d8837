/*
 * Tests how a chosen file reaches the preview, and how each way it can fail reaches the user. A
 * table of intake cases writes a file (oversized, damaged, missing or a folder), picks it and
 * previews it. It then checks the failure text, the title classifyImportError gives it, and that
 * no family or person was written. Helpers build workbooks with a second sheet ending at a given
 * cell, of an exact byte size, or with patched ZIP records. Further tests cover limits met
 * exactly, read caps on every entry path, the dialog's cancel, failure and wait, and the sanitised
 * bytes a pick returns.
 */
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <functional>
#include <optional>

#include "src/services/excel_import_messages.h"
#include "src/services/import_file_failure.h"
#include "tests/services/import_preview/import_preview_fixture.h"

using testsupport::XlsxTestCell;
using testsupport::XlsxTestPackage;
using testsupport::XlsxTestSheet;

namespace {

// The first worksheet's part, which most damage cases aim at.
const QString kSheetPart = QStringLiteral("xl/worksheets/sheet1.xml");
const QString kTooLargeTitle = QStringLiteral("الملف كبير جداً");
const QString kCorruptTitle = QStringLiteral("ملف تالف أو غير Excel");
const QString kSheetTooLargeTitle = QStringLiteral("ملف كبير جداً");
const QString kFormatTitle = QStringLiteral("تعذر قراءة تنسيق الملف");
const QString kUnknownTitle = QStringLiteral("فشل الاستيراد");

// Rule failures reach failureText with this prefix, so every expected rule text is built through
// it.
QString rule(const QString& message) {
    return QStringLiteral("Exception: ") + message;
}

// A valid one-sheet workbook with a header and one family, the base that most cases damage or
// extend.
XlsxTestPackage families() {
    return XlsxTestPackage().sheet(
        QStringLiteral("الأسر"),
        {textRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                  QStringLiteral("رقم الجوال")}),
         {XlsxTestCell("أحمد"), XlsxTestCell(123456789), XlsxTestCell("0599123456")}});
}

// A worksheet whose only value stands at `ref`: the sheet then has that cell's row and column
// counts without thousands of cells being written.
XlsxTestSheet sheetEndingAt(const QString& name, const QString& ref) {
    XlsxTestSheet sheet;
    sheet.name = name;
    // The row number is the ref from its first digit on: for CP6383 it is 6383.
    const QString row = ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]"))));
    sheet.xml = QStringLiteral(
                    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                    "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
                    "<sheetData><row r=\"%1\"><c r=\"%2\"><v>1</v></c></row></sheetData>"
                    "</worksheet>")
                    .arg(row, ref);
    return sheet;
}

XlsxTestPackage familiesWith(const XlsxTestSheet& second) {
    return families().sheet(second);
}

// A valid workbook of exactly `size` bytes: an unused part stored uncompressed takes the rest.
QByteArray workbookOfSize(qint64 size) {
    const QString filler = QStringLiteral("xl/media/filler.bin");
    // storeZipEntry keeps the filler uncompressed, so the package grows byte for byte with the
    // filler.
    const auto build = [&](qint64 fillerBytes) {
        return testsupport::storeZipEntry(
            families().part(filler, QByteArray(fillerBytes, 'x')).bytes(), filler);
    };
    const qint64 probe = 1000;
    // If 1000 filler bytes give a package of S bytes, everything but the filler is S - 1000. A
    // filler of size - (S - 1000) then gives exactly size: for S = 5000 and size 20971520, the
    // filler is 20967520.
    const QByteArray bytes = build(probe + size - build(probe).size());
    EXPECT_EQ(bytes.size(), size);
    return bytes;
}

struct IntakeCase {
    const char* name;
    // Writes the chosen file into the folder and gives its path.
    std::function<QString(const QDir& folder)> chosen;
    QString text;  // the failure's whole text, or its start when `ending` is given
    QString title;
    // When set, the text is checked only by its start and its end.
    std::optional<QString> ending = std::nullopt;
};

QString written(const QDir& folder, const QByteArray& bytes) {
    // Each test instance has its own temporary folder, so the fixed name never collides between
    // cases.
    const QString path = folder.filePath(QStringLiteral("chosen.xlsx"));
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    return path;
}

std::function<QString(const QDir&)> bytesOf(std::function<QByteArray()> build) {
    return [build = std::move(build)](const QDir& folder) {
        return written(folder, build());
    };
}

std::function<QString(const QDir&)> sparseFileOf(qint64 size) {
    return [size](const QDir& folder) {
        const QString path = folder.filePath(QStringLiteral("sparse.xlsx"));
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        // resize sets the length without the test writing any bytes, so an 8 GiB file is cheap to
        // make. The size check must reject it before anything is read.
        file.resize(size);
        return path;
    };
}

// The file limit is 20971520 bytes (20 MiB), so 20971521 is one over. One entry's limit is 80 MiB,
// 83886080 bytes. A sheet may have 15000 rows, 256 columns and 600000 cells.
const IntakeCase kIntakeCases[] = {
    {"FileOneByteAboveTheLimit", sparseFileOf(20971521), rule(excelimport::kFileTooLarge),
     kTooLargeTitle},
    {"HugeSparseFileIsNeverRead", sparseFileOf(8ll * 1024 * 1024 * 1024),
     rule(excelimport::kFileTooLarge), kTooLargeTitle},
    {"WorkbookOneByteAboveTheLimit", bytesOf([] { return workbookOfSize(20971521); }),
     rule(excelimport::kFileTooLarge), kTooLargeTitle},
    {"EntryRecordedAbove80MiB", bytesOf([] {
         // The recorded size alone, one byte over 80 MiB, is enough for the huge-entry rule. The
         // next case shows that an entry inflating past a small recorded size gets the same rule.
         return testsupport::patchZipRecordedSize(families().bytes(), kSheetPart, 83886081);
     }),
     rule(excelimport::hugeEntry(kSheetPart)), kTooLargeTitle},
    {"EntryLargerThanRecorded",
     bytesOf([] { return testsupport::patchZipRecordedSize(families().bytes(), kSheetPart, 10); }),
     rule(excelimport::hugeEntry(kSheetPart)), kTooLargeTitle},
    {"NotAZip", bytesOf([] { return QByteArray("PK\x03\x04 not really a package"); }),
     QStringLiteral("ZIP: Not a zip archive"), kCorruptTitle},
    {"DamagedEntry",
     bytesOf([] { return testsupport::patchZipCrc(families().bytes(), kSheetPart, 0x12345678); }),
     QStringLiteral("ZIP: CRC error (") + kSheetPart + QStringLiteral(")"), kCorruptTitle},
    {"BadUtf8", bytesOf([] {
         // The bytes 0xff and 0xfe never occur in valid UTF-8, so the reader's encoding check
         // fails on this part.
         return families()
             .part(kSheetPart, QByteArray("<?xml version=\"1.0\"?><worksheet><sheetData>\xff\xfe"
                                          "</sheetData></worksheet>"))
             .bytes();
     }),
     QStringLiteral("XML: invalid UTF-8 in ") + kSheetPart, kFormatTitle},
    {"MalformedXml", bytesOf([] {
         // The c element is never closed. The resulting XML failure surfaces as the
         // damaged-workbook rule, not as the reader's own text.
         return families()
             .part(kSheetPart,
                   QByteArray("<?xml version=\"1.0\"?><worksheet><sheetData><row r=\"1\">"
                              "<c r=\"A1\"><v>1</v></row></sheetData></worksheet>"))
             .bytes();
     }),
     rule(excelimport::kDamagedWorkbook), kFormatTitle},
    {"MissingWorksheetPart", bytesOf([] { return families().removePart(kSheetPart).bytes(); }),
     rule(excelimport::kDamagedWorkbook), kFormatTitle},
    {"AnotherSheetOf15001Rows", bytesOf([] {
         // The families sheet is valid and only the second sheet breaks a limit, so the preview
         // checks every sheet, not just the one it shows.
         return familiesWith(sheetEndingAt(QStringLiteral("أخرى"), QStringLiteral("A15001")))
             .bytes();
     }),
     rule(excelimport::sheetTooLarge(15001, 1)), kSheetTooLargeTitle},
    {"AnotherSheetOf257Columns", bytesOf([] {
         // IW is column 257 (9 × 26 + 23), one past IV, the 256th.
         return familiesWith(sheetEndingAt(QStringLiteral("أخرى"), QStringLiteral("IW1"))).bytes();
     }),
     rule(excelimport::sheetTooLarge(1, 257)), kSheetTooLargeTitle},
    {"AnotherSheetAbove600000Cells", bytesOf([] {
         // CP is column 94 (3 × 26 + 16), so 94 × 6383 = 600002 cells, just past 600000.
         return familiesWith(sheetEndingAt(QStringLiteral("أخرى"), QStringLiteral("CP6383")))
             .bytes();
     }),
     rule(excelimport::kTooMuchData), kSheetTooLargeTitle},
    {"NoSheets", bytesOf([] { return XlsxTestPackage().bytes(); }), rule(excelimport::kNoSheets),
     kUnknownTitle},
    {"NoHeaderRow",
     bytesOf([] { return XlsxTestPackage().sheet(QStringLiteral("فارغة"), {}).bytes(); }),
     rule(excelimport::kNoHeaderRow), kUnknownTitle},
    {"NoSuchFile", [](const QDir& folder) { return folder.filePath(QStringLiteral("gone.xlsx")); },
     rule(excelimport::kCannotReadPrefix + QStringLiteral("No such file or directory")),
     kUnknownTitle},
    {"AFolder", [](const QDir& folder) { return folder.path(); },
     rule(excelimport::kCannotReadPrefix), kUnknownTitle, QString()},
};

// Combines the fixture with a parameter, so each case gets a fresh database and folder.
class IntakeFailure : public ImportPreviewTest, public ::testing::WithParamInterface<IntakeCase> {};

}  // namespace

TEST_P(IntakeFailure, ReachesTheScreenAsItsMessageAndTitleAndWritesNothing) {
    const IntakeCase& c = GetParam();
    // One family exists beforehand, so equal counts afterwards show that the failed intake neither
    // added nor removed rows.
    createFamily(QStringLiteral("111111111"));
    const qint64 familiesBefore = count(QStringLiteral("Family"));
    const qint64 personsBefore = count(QStringLiteral("Person"));

    const QString path = c.chosen(QDir(files_.path()));
    std::exception_ptr failure;
    try {
        // Picking reads the file, so size and open failures may be thrown here rather than by the
        // preview, and both end up in failure.
        const auto file = pick(path);
        ASSERT_TRUE(file.has_value());
        service().preview(*file);
    } catch (...) {
        failure = std::current_exception();
    }
    ASSERT_TRUE(failure) << "no failure";

    const QString text = vasync::failureText(failure);
    // AFolder gives an empty ending, which every text ends with, so only the cannot-read prefix is
    // checked and the system's own reason after it may vary.
    if (!c.ending) {
        EXPECT_EQ(text, c.text);
    } else {
        EXPECT_TRUE(text.startsWith(c.text)) << text.toStdString();
        EXPECT_TRUE(text.endsWith(*c.ending)) << text.toStdString();
    }
    // The title shows which rule classified the text the user sees.
    EXPECT_EQ(classifyImportError(failure).title, c.title) << text.toStdString();
    EXPECT_EQ(count(QStringLiteral("Family")), familiesBefore);
    EXPECT_EQ(count(QStringLiteral("Person")), personsBefore);
}

INSTANTIATE_TEST_SUITE_P(Intake, IntakeFailure, ::testing::ValuesIn(kIntakeCases),
                         [](const auto& info) { return std::string(info.param.name); });

// An entry that inflates past its recorded size is a huge entry however the bytes come in:
// picked and previewed, or handed to a preview, a dry run or an import without the pick.
TEST_F(ImportPreviewTest, ReadCapFailuresGiveTheirMessageOnEveryPath) {
    // Runs one path and expects the huge-entry text and the size title, whichever call throws
    // them.
    const auto expectHuge = [](const QString& path, const QString& entry,
                               const std::function<void()>& attempt) {
        SCOPED_TRACE(path.toStdString());
        std::exception_ptr failure;
        try {
            attempt();
        } catch (...) {
            failure = std::current_exception();
        }
        ASSERT_TRUE(failure) << "no failure";
        EXPECT_EQ(vasync::failureText(failure), rule(excelimport::hugeEntry(entry)));
        EXPECT_EQ(classifyImportError(failure).title, kTooLargeTitle);
    };
    const ExcelColumnMapping mapping{{ImportField::headName, 0}, {ImportField::headId, 1}};
    for (const QString& entry : {kSheetPart, QStringLiteral("xl/sharedStrings.xml")}) {
        SCOPED_TRACE(entry.toStdString());
        // A recorded size of 10 is far below what either entry inflates to, so reading it hits
        // that entry's cap.
        const QByteArray bytes = testsupport::patchZipRecordedSize(families().bytes(), entry, 10);
        // Bytes with no cache skip the pick, so the cap must hold on the preview, dry run and
        // import paths themselves.
        const PickedExcelFile unpicked{bytes, nullptr};
        expectHuge(QStringLiteral("pick"), entry, [&] {
            const auto file = pick(writeFile(QStringLiteral("book.xlsx"), bytes));
            ASSERT_TRUE(file.has_value());
            service().preview(*file);
        });
        expectHuge(QStringLiteral("preview"), entry, [&] { service().preview(unpicked); });
        expectHuge(QStringLiteral("dry run"), entry, [&] {
            await(service().dryRunImport(mapping, unpicked, 0, ExcelImportMode::upsert,
                                         QStringLiteral("الأسر")));
        });
        expectHuge(QStringLiteral("import"), entry, [&] {
            await(service().importFile(std::make_shared<ImportCancellation>(), mapping, unpicked,
                                       0, ExcelImportMode::upsert, {}, QStringLiteral("الأسر")));
        });
    }
    // No family existed before, and neither the failed dry run nor the failed import may write
    // one.
    EXPECT_EQ(count(QStringLiteral("Family")), 0);
}

TEST_F(ImportPreviewTest, AWorkbookOfExactlyTheFileLimitIsTaken) {
    // 20971520 bytes is exactly the limit, so a file at the limit is accepted.
    const auto file = pick(writeFile(QStringLiteral("limit.xlsx"), workbookOfSize(20971520)));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(service().preview(*file).headerLabels,
              (QStringList{QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                           QStringLiteral("رقم الجوال")}));
}

TEST_F(ImportPreviewTest, SheetsAtTheLimitsAreTaken) {
    // Each ref sits exactly on a limit: 15000 rows, 256 columns, and AN15000 is 40 × 15000 =
    // 600000 cells.
    for (const QString& ref :
         {QStringLiteral("A15000"), QStringLiteral("IV1"), QStringLiteral("AN15000")}) {
        const auto preview =
            previewBytes(familiesWith(sheetEndingAt(QStringLiteral("أخرى"), ref)).bytes());
        // Both sheet names show that the whole workbook was read without any limit failing.
        EXPECT_EQ(preview.sheetNames,
                  (QStringList{QStringLiteral("الأسر"), QStringLiteral("أخرى")}))
            << ref.toStdString();
    }
}

TEST_F(ImportPreviewTest, ACancelledDialogPicksNothing) {
    // A cancelled dialog gives an empty result, not a failure, after exactly one request of the
    // open kind.
    dialogs_->cancel();
    EXPECT_FALSE(await(service().pickExcelFile()).has_value());
    ASSERT_EQ(dialogs_->requests().size(), 1);
    EXPECT_EQ(dialogs_->requests().first().kind, testsupport::ScriptedFileDialogs::Kind::open);
}

TEST_F(ImportPreviewTest, TheDialogsOwnFailureReachesTheCaller) {
    dialogs_->fail(QStringLiteral("no window system"));
    // The dialog's own error type reaches the caller as it is, not as an import failure.
    EXPECT_THROW(await(service().pickExcelFile()), vfiles::FileDialogError);
}

// The file is read once the dialog closes, not before.
TEST_F(ImportPreviewTest, PickingWaitsForTheDialog) {
    // While held, the dialog answers only on release, and five rounds of events must not finish
    // the pick.
    dialogs_->hold();
    const QString path = writeFile(QStringLiteral("later.xlsx"), families().bytes());
    auto picked = service().pickExcelFile();
    testsupport::drainEvents(5);
    EXPECT_FALSE(picked.isFinished());
    // release hands over the path, and the file written before is read only now.
    ASSERT_TRUE(dialogs_->release(path));
    const auto file = await(picked);
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(service().preview(*file).sheetNames, QStringList{QStringLiteral("الأسر")});
}

// A sheet of long inline texts whose style indexes are removed is stored uncompressed: the
// picked bytes are several times the chosen file. The file limits were met by the file chosen,
// and the picked bytes are not held to them again, however often they are previewed.
TEST_F(ImportPreviewTest, PickedBytesAboveTheFileLimitStillPreviewAndDecodeOnce) {
    QVector<testsupport::XlsxTestRow> rows{
        textRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                 QStringLiteral("ملاحظات")})};
    const QString longText = QStringLiteral("نص طويل للملاحظات ").repeated(25);
    // With the header, 14999 data rows keep the sheet at exactly the 15000-row limit.
    for (int i = 1; i < 15000; ++i) {
        rows << testsupport::XlsxTestRow{
            XlsxTestCell::inlineString(longText + QString::number(i % 3)).style(1),
            XlsxTestCell::inlineString(longText).style(1),
            XlsxTestCell::inlineString(longText + QStringLiteral("!")).style(1)};
    }
    const QByteArray chosen = XlsxTestPackage().sheet(QStringLiteral("الأسر"), rows).bytes();
    // The chosen file is under the limit while the picked bytes are over it, so the preview must
    // not check the picked bytes against that limit again.
    ASSERT_LT(chosen.size(), ExcelImportService::kMaxFileBytes);

    const auto file = pick(writeFile(QStringLiteral("long.xlsx"), chosen));
    ASSERT_TRUE(file.has_value());
    ASSERT_GT(file->bytes.size(), ExcelImportService::kMaxFileBytes);
    ASSERT_TRUE(file->cache && file->cache->sanitised);

    const auto first = service().preview(*file);
    EXPECT_EQ(first.headerRowIndex, 0);
    EXPECT_EQ(first.suggestedMapping.value(ImportField::familyNotes, -1), 2);
    // The decoded workbook is kept in the cache, and the copy shares that cache. The pointer is
    // unchanged after a second preview of the copy, so the bytes were decoded only once.
    const auto decoded = file->cache->workbook;
    ASSERT_TRUE(decoded);
    const PickedExcelFile copy = *file;
    service().preview(copy, 0, QStringLiteral("الأسر"));
    EXPECT_EQ(file->cache->workbook, decoded);
}

TEST_F(ImportPreviewTest, PickingGivesTheSanitisedBytes) {
    XlsxTestSheet styled;
    styled.name = QStringLiteral("الأسر");
    styled.rows = {{XlsxTestCell("اسم رب الأسرة").style(2), XlsxTestCell("رقم الهوية")}};
    const QByteArray chosen = XlsxTestPackage().sheet(styled).bytes();
    const auto file = pick(writeFile(QStringLiteral("book.xlsx"), chosen));
    ASSERT_TRUE(file.has_value());
    // Sanitising rewrites the sheet part, so the picked bytes differ from the chosen ones.
    EXPECT_NE(file->bytes, chosen);  // the style index was removed
    vxlsx::ZipPackage package(file->bytes);
    // The picked bytes are still a valid package, and its sheet part can be read back by name.
    const QString sheet = QString::fromUtf8(package.read(package.indexOf(kSheetPart)));
    EXPECT_FALSE(sheet.contains(QStringLiteral(" s=\"2\""))) << sheet.toStdString();
    // The reader resolves the shared strings itself.
    EXPECT_TRUE(sheet.contains(QStringLiteral("t=\"s\""))) << sheet.toStdString();
}

// A few hundred kilobytes of workbook: a long text repeated down four columns, held once in the
// shared strings. Inlined into the sheet it would come to about 100 MB, past the read cap of
// one entry; the picked bytes keep the references, and the sheet reads whole.
TEST_F(ImportPreviewTest, ALongSharedTextRepeatedDownTheSheetPreviews) {
    const QString longText = QStringLiteral("نص طويل مكرر في كل خلية من الملف ").repeated(50);
    QVector<testsupport::XlsxTestRow> rows{
        textRow({QStringLiteral("اسم رب الأسرة"), QStringLiteral("رقم الهوية"),
                 QStringLiteral("رقم الجوال"), QStringLiteral("ملاحظات")})};
    for (int i = 1; i < 15000; ++i) {
        rows << textRow({longText, longText, longText, longText});
    }
    const QByteArray chosen = XlsxTestPackage().sheet(QStringLiteral("الأسر"), rows).bytes();
    ASSERT_LT(chosen.size(), 1024 * 1024);
    // Inlined, the text in 4 columns × 14999 rows would exceed 83886080 bytes, the 80 MiB cap on
    // one entry.
    ASSERT_GT(qint64(longText.toUtf8().size()) * 4 * 14999, 83886080ll);

    const auto file = pick(writeFile(QStringLiteral("long.xlsx"), chosen));
    ASSERT_TRUE(file.has_value());
    // Staying under twice the chosen size shows that the shared strings were not inlined into the
    // sheet.
    EXPECT_LT(file->bytes.size(), 2 * chosen.size());
    const auto preview = service().preview(*file);
    EXPECT_EQ(preview.headerRowIndex, 0);
    EXPECT_EQ(preview.suggestedMapping.value(ImportField::familyNotes, -1), 3);
    ASSERT_TRUE(file->cache && file->cache->workbook);
    const vxlsx::XlsxSheet& sheet = file->cache->workbook->sheets.at(0);
    // 15000 rows are the header and 14999 data rows, and the last row's fourth cell holds the full
    // text.
    EXPECT_EQ(sheet.rowCount(), 15000);
    EXPECT_EQ(sheet.row(14999).at(3)->text, longText);
}
