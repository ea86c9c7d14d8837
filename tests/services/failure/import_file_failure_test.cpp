/*
 * Checks how classifyImportError turns a thrown value into what the user is told: a kind, a title,
 * a message, whether the import template is offered, and the failure's own text as details. Each
 * expected result is one rule constant with the case's details added to it. A table of thrown
 * values runs through the classifier in one loop. Two smaller tests check how the two size titles
 * relate and that messages hold real line breaks.
 */
#include <gtest/gtest.h>
#include <QString>
#include <stdexcept>

#include <sqlite3.h>

#include "platform/sqlite/sqlite_error.h"
#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/zip_package.h"
#include "src/core/errors/rule_error.h"
#include "src/services/excel_import_messages.h"
#include "src/services/import_file_failure.h"

namespace {

// What the user is told for each rule; the details are filled in per case.
const ImportFileFailure kTooLarge{
    ImportFileFailureKind::tooLarge, QStringLiteral("الملف كبير جداً"),
    QStringLiteral("حجم الملف أكبر من الحد المسموح للاستيراد.\n"
                   "قسّم البيانات إلى ملفات أصغر أو احذف الأعمدة غير الضرورية."),
    false, std::nullopt};
// Its message has five real line breaks: after the first line, after the blank line, after the
// line that opens the remedies, and after each of the first two remedies.
// MessagesBreakLinesWithRealLineBreaks counts them.
const ImportFileFailure kCorrupt{ImportFileFailureKind::corrupt,
                                 QStringLiteral("ملف تالف أو غير Excel"),
                                 QStringLiteral("هذا الملف لا يمكن قراءته تلقائياً.\n"
                                                "\n"
                                                "جرّب:\n"
                                                "• افتحه في Microsoft Excel ثم احفظ باسم .xlsx\n"
                                                "• أو انسخ البيانات «لصق قيم فقط» في ورقة جديدة\n"
                                                "• أو حمّل «قالب الاستيراد» من التطبيق وعبّئه"),
                                 true, std::nullopt};
// Shares the parseError kind with kFormat, so only the title and the message tell these two apart.
// Its title ends the same way as kTooLarge's, as the second test checks.
const ImportFileFailure kSheetTooBig{
    ImportFileFailureKind::parseError, QStringLiteral("ملف كبير جداً"),
    QStringLiteral("عدد الصفوف أو الأعمدة في الملف أكبر مما يتحمله الجهاز.\n"
                   "\n"
                   "قسّم الملف إلى أجزاء أصغر، أو استخدم «قالب الاستيراد» من التطبيق."),
    true, std::nullopt};
const ImportFileFailure kFormat{
    ImportFileFailureKind::parseError, QStringLiteral("تعذر قراءة تنسيق الملف"),
    QStringLiteral("هذا الملف لا يمكن قراءته تلقائياً.\n"
                   "\n"
                   "جرّب:\n"
                   "• افتحه في Excel → حفظ باسم .xlsx\n"
                   "• أو انسخ البيانات لصق قيم فقط في ورقة جديدة\n"
                   "• أو حمّل «قالب الاستيراد» من التطبيق وعبّئه ثم ارفعه"),
    true, std::nullopt};
// The fallback for anything no rule recognises, including thrown values that are not exceptions at
// all.
const ImportFileFailure kUnknown{
    ImportFileFailureKind::unknown, QStringLiteral("فشل الاستيراد"),
    QStringLiteral("تعذر فتح الملف. جرّب حفظه كـ .xlsx أو استخدم قالب الاستيراد من التطبيق."), true,
    std::nullopt};

// Like kTooLarge, its offerTemplate flag is false.
const ImportFileFailure kDiskFull{
    ImportFileFailureKind::diskFull, QStringLiteral("لا توجد مساحة كافية على القرص"),
    QStringLiteral("لا توجد مساحة كافية لحفظ البيانات؛ أفرغ مساحة على القرص ثم أعد المحاولة."),
    false, std::nullopt};

// Takes the rule by value, so the shared constants stay untouched while each case gets its own
// details.
ImportFileFailure withDetails(ImportFileFailure failure, const QString& details) {
    failure.details = details;
    return failure;
}

// Wraps any thrown value, not only exceptions; the case that throws 42 relies on this to reach the
// unknown rule.
template <class E>
std::exception_ptr failureOf(E error) {
    return std::make_exception_ptr(std::move(error));
}

TEST(ImportFailureClassificationTest, EachFailureGetsItsExplanation) {
    using namespace excelimport;
    // A RuleError's text comes back with this prefix. Zip, XML, reader and runtime errors give
    // their message bare. A SqliteError reads as SqliteException(code): message, and a
    // non-exception reads as Unknown error, as the details column shows.
    const QString ex = QStringLiteral("Exception: ");
    // SQLITE_FULL is 13, SQLITE_IOERR_WRITE is 778 (10 | 3 << 8) and SQLITE_IOERR_READ is 266 (10
    // | 1 << 8); only the first two count as a full disk. The word invalid alone is not enough for
    // the corrupt rule, but together with file it is.
    const struct {
        const char* name;
        std::exception_ptr error;
        ImportFileFailure rule;
        QString details;
    } cases[] = {
        {"file size", failureOf(RuleError(kFileTooLarge)), kTooLarge, ex + kFileTooLarge},
        {"huge entry", failureOf(RuleError(hugeEntry("xl/worksheets/sheet1.xml"))), kTooLarge,
         ex + hugeEntry("xl/worksheets/sheet1.xml")},
        {"ZIP in capitals", failureOf(vxlsx::ZipError("ZIP: Not a zip archive")), kCorrupt,
         "ZIP: Not a zip archive"},
        {"damaged entry", failureOf(vxlsx::ZipError("ZIP: CRC error (xl/styles.xml)")), kCorrupt,
         "ZIP: CRC error (xl/styles.xml)"},
        {"archive", failureOf(std::runtime_error("Archive truncated")), kCorrupt,
         "Archive truncated"},
        {"corrupt", failureOf(std::runtime_error("CORRUPT data")), kCorrupt, "CORRUPT data"},
        {"invalid and file", failureOf(std::runtime_error("Invalid FILE header")), kCorrupt,
         "Invalid FILE header"},
        {"invalid alone falls through", failureOf(std::runtime_error("invalid value")), kUnknown,
         "invalid value"},
        {"invalid alone, then a later rule", failureOf(std::runtime_error("invalid sheet index")),
         kFormat, "invalid sheet index"},
        {"too-large sheet", failureOf(RuleError(sheetTooLarge(15001, 3))), kSheetTooBig,
         ex + sheetTooLarge(15001, 3)},
        {"too much data", failureOf(RuleError(kTooMuchData)), kSheetTooBig, ex + kTooMuchData},
        {"damaged workbook", failureOf(RuleError(kDamagedWorkbook)), kFormat,
         ex + kDamagedWorkbook},
        {"bad UTF-8", failureOf(vxlsx::XmlEncodingError("XML: invalid UTF-8 in xl/styles.xml")),
         kFormat, "XML: invalid UTF-8 in xl/styles.xml"},
        {"reader's failure", failureOf(vxlsx::XlsxFormatError("Cannot PARSE numFmt 7")), kFormat,
         "Cannot PARSE numFmt 7"},
        {"damaged in English", failureOf(std::runtime_error("damaged")), kFormat, "damaged"},
        {"cannot read", failureOf(RuleError(kCannotReadPrefix + "boom")), kUnknown,
         ex + kCannotReadPrefix + "boom"},
        {"no sheets", failureOf(RuleError(kNoSheets)), kUnknown, ex + kNoSheets},
        {"no header row", failureOf(RuleError(kNoHeaderRow)), kUnknown, ex + kNoHeaderRow},
        {"sheet missing", failureOf(RuleError(kSheetMissing)), kUnknown, ex + kSheetMissing},
        {"not an exception", failureOf(42), kUnknown, "Unknown error"},
        {"disk full", failureOf(vsql::SqliteError(SQLITE_FULL, "database or disk is full")),
         kDiskFull, "SqliteException(13): database or disk is full"},
        {"file-size limit", failureOf(vsql::SqliteError(SQLITE_IOERR_WRITE, "disk I/O error")),
         kDiskFull, "SqliteException(778): disk I/O error"},
        {"another I/O error", failureOf(vsql::SqliteError(SQLITE_IOERR_READ, "disk I/O error")),
         kUnknown, "SqliteException(266): disk I/O error"},
        {"the first rule that fits decides", failureOf(std::runtime_error("zip ضخم")), kTooLarge,
         "zip ضخم"},
    };
    // The last case's text fits more than one rule, and the size rule wins over the archive rule:
    // the rules are tried in turn and the first one that fits decides.
    for (const auto& c : cases) {
        // Names the case in any failure output, since every case shares this one loop.
        SCOPED_TRACE(c.name);
        const ImportFileFailure got = classifyImportError(c.error);
        const ImportFileFailure expected = withDetails(c.rule, c.details);
        // The fields are compared one by one first so that a mismatch names the field. The
        // whole-struct comparison at the end also covers the message.
        EXPECT_EQ(got.kind, expected.kind);
        EXPECT_EQ(got.title, expected.title);
        EXPECT_EQ(got.offerTemplate, expected.offerTemplate);
        EXPECT_EQ(got.details, expected.details);
        EXPECT_EQ(got, expected);
    }
}

TEST(ImportFailureClassificationTest, TheTwoLargeTitlesDifferAndOnlyTheFileOneOffersNoTemplate) {
    const ImportFileFailure file =
        classifyImportError(failureOf(RuleError(excelimport::kFileTooLarge)));
    const ImportFileFailure sheet =
        classifyImportError(failureOf(RuleError(excelimport::kTooMuchData)));

    EXPECT_NE(file.title, sheet.title);
    // The sheet title, taken from its first space onwards, must be the ending of the file title:
    // the two titles differ only in their first word.
    EXPECT_TRUE(file.title.endsWith(sheet.title.mid(sheet.title.indexOf(u' '))));
    EXPECT_FALSE(file.offerTemplate);
    EXPECT_TRUE(sheet.offerTemplate);
}

TEST(ImportFailureClassificationTest, MessagesBreakLinesWithRealLineBreaks) {
    const ImportFileFailure failure =
        classifyImportError(failureOf(vxlsx::ZipError("ZIP: Not a zip archive")));

    // A literal backslash-n would show in the dialog as two characters. The corrupt message needs
    // exactly five real breaks.
    EXPECT_FALSE(failure.message.contains(u"\\n"));
    EXPECT_EQ(failure.message.count(u'\n'), 5);
}

}  // namespace
