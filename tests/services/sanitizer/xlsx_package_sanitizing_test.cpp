/*
 * Tests sanitizeXlsxBytesForImport, which rewrites an xlsx package before import. In worksheet
 * parts it strips cell style attributes, clamps the dimension and turns unresolved shared-string
 * references into empty inline text; in styles parts it drops redefined built-in number formats.
 * Packages are built with XlsxTestPackage and inspected through vxlsx::ZipPackage via entriesOf
 * and contentOf. The tests pin down which entries are repaired, that all other entries are copied
 * as stored and in order, and that an untouched package and a second run come back byte-identical.
 * They also cover which failures pass through, and that vxlsx::readXlsxWorkbook finds the same
 * cells before and after.
 */
#include <gtest/gtest.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QVector>

#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/zip_package.h"
#include "src/services/xlsx_import_sanitizer.h"
#include "tests/support/failures.h"
#include "tests/support/xlsx_test_package.h"

namespace {

using testsupport::XlsxTestCell;
using testsupport::XlsxTestPackage;
using testsupport::XlsxTestSheet;

// One package entry as listed: folders carry isFile false and empty content, and the defaulted ==
// compares all three members.
struct StoredEntry {
    QString name;
    bool isFile = true;
    QByteArray content;

    bool operator==(const StoredEntry&) const = default;
};

// Lists entries in package order and reads content only for files, so two packages compare entry
// by entry, folders included.
QVector<StoredEntry> entriesOf(const QByteArray& bytes) {
    vxlsx::ZipPackage package(bytes);
    QVector<StoredEntry> entries;
    for (int i = 0; i < package.entries().size(); ++i) {
        const vxlsx::ZipEntry& entry = package.entries().at(i);
        entries.append({entry.name, entry.isFile, entry.isFile ? package.read(i) : QByteArray()});
    }
    return entries;
}

// Returns the content of the first entry with exactly this name; a missing name records a
// non-fatal failure and gives empty bytes, so the calling test goes on.
QByteArray contentOf(const QByteArray& bytes, const QString& name) {
    for (const StoredEntry& entry : entriesOf(bytes)) {
        if (entry.name == name) {
            return entry.content;
        }
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

// Holds id 14, which these tests treat as a built-in format, and the custom id 165; repair is
// expected to keep only 165 and set count to 1.
const QString kStyles = QStringLiteral(
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet><numFmts count="2">)"
    R"(<numFmt numFmtId="14" formatCode="yyyy-mm-dd"/><numFmt numFmtId="165" formatCode="0.000"/>)"
    R"(</numFmts><fonts count="1"><font/></fonts></styleSheet>)");

// A workbook as other programs save it: shared strings, style indexes, an oversized dimension,
// a redefined built-in number format, folder entries and a part the repairs never look at.
XlsxTestPackage foreignWorkbook() {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
    // The oversized dimension and the style indexes 3 and 5 below are what the worksheet repair
    // changes in this package.
    sheet.dimension = QStringLiteral("A1:XFD1048576");
    sheet.rows = {{XlsxTestCell("اسم رب الأسرة").style(3), XlsxTestCell("رقم الهوية")},
                  {XlsxTestCell("أحمد & <علي>"), XlsxTestCell(123456789).style(5)}};
    XlsxTestPackage package;
    package.sheet(sheet)
        .sheet(QStringLiteral("ملاحظات"), {{XlsxTestCell("أحمد & <علي>")}})
        .stylesXml(kStyles)
        .part(QStringLiteral("docProps/app.xml"), QByteArray("<Properties s=\"1\"/>"))
        .withFolders();
    return package;
}

TEST(XlsxPackageSanitizingTest, AnUntouchedPackageComesBackByteIdentical) {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
    sheet.dimension = QStringLiteral("A1:B2");
    sheet.rows = {{XlsxTestCell::inlineString(QStringLiteral("اسم")), XlsxTestCell(7)},
                  {XlsxTestCell::formula(QStringLiteral("B1*2"), QStringLiteral("14")),
                   XlsxTestCell::boolean(true)}};
    // Nothing here needs repair: no cell has a style attribute, the dimension is small and id 170
    // is a custom format. The output must therefore be the input bytes themselves, not an
    // equivalent re-zipped package.
    const QByteArray bytes =
        XlsxTestPackage()
            .sheet(sheet)
            .stylesXml(R"(<styleSheet><numFmts count="1"><numFmt numFmtId="170" formatCode="0.0"/>)"
                       R"(</numFmts></styleSheet>)")
            .withFolders()
            .bytes();

    const QByteArray out = sanitizeXlsxBytesForImport(bytes);

    EXPECT_EQ(out, bytes);
}

TEST(XlsxPackageSanitizingTest, RepairsOnlyStylesAndWorksheetsAndKeepsEveryEntryInPlace) {
    const XlsxTestPackage package = foreignWorkbook();
    const QByteArray bytes = package.bytes();
    const QVector<StoredEntry> before = entriesOf(bytes);

    const QByteArray out = sanitizeXlsxBytesForImport(bytes);
    const QVector<StoredEntry> after = entriesOf(out);

    // Entry count, order, names and folder flags must all match.
    ASSERT_EQ(after.size(), before.size());
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name.toStdString());
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].isFile, before[i].isFile);
        const QString name = before[i].name;
        QByteArray expected = before[i].content;
        if (name == u"xl/styles.xml") {
            // The expected styles and worksheet texts are exactly what the part routines give on
            // their own, so the package path may add nothing to them.
            expected = sanitizeStylesXml(QString::fromUtf8(expected)).toUtf8();
        } else if (name.startsWith(u"xl/worksheets/sheet")) {
            // Every shared-string cell here resolves: it keeps its reference.
            expected = sanitizeWorksheetXml(QString::fromUtf8(expected), {}).toUtf8();
        } else if (before[i].isFile) {
            // Entries that neither repair touches must keep their stored, compressed bytes, not
            // only their decoded content.
            EXPECT_EQ(testsupport::zipEntryStoredData(out, name),
                      testsupport::zipEntryStoredData(bytes, name))
                << "copied as stored";
        }
        EXPECT_EQ(after[i].content.toStdString(), expected.toStdString());
    }

    const QString sheet =
        QString::fromUtf8(contentOf(out, QStringLiteral("xl/worksheets/sheet1.xml")));
    // A1:XFD1048576 is clamped to A1:IV15000; shared-string cells keep t="s", nothing is inlined,
    // and no attribute written as space s=" remains.
    EXPECT_TRUE(sheet.contains(u"<dimension ref=\"A1:IV15000\"/>"));
    EXPECT_TRUE(sheet.contains(u"t=\"s\""));
    EXPECT_FALSE(sheet.contains(u"inlineStr"));
    EXPECT_FALSE(sheet.contains(u" s=\""));
    // Only the numFmt with id 14 goes, and count drops from 2 to 1; the fonts stay as they were.
    EXPECT_EQ(QString::fromUtf8(contentOf(out, QStringLiteral("xl/styles.xml"))),
              R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet><numFmts count="1">)"
              R"(<numFmt numFmtId="165" formatCode="0.000"/></numFmts><fonts count="1"><font/>)"
              R"(</fonts></styleSheet>)");
}

TEST(XlsxPackageSanitizingTest, ADimensionOfAnyLengthIsClamped) {
    // Both references are longer than any real one: 99999999999 is past the 32-bit range, and the
    // second repeats XFD. A column containing XFD clamps to IV, a lone column A stays A, and the
    // row becomes 15000.
    for (const char* ref : {"A1:A99999999999", "A1:XFDXFDXFDXFD1048576000000"}) {
        SCOPED_TRACE(ref);
        XlsxTestSheet sheet;
        sheet.name = QStringLiteral("الأسر");
        sheet.dimension = QString::fromLatin1(ref);
        sheet.rows = {{XlsxTestCell(1)}};
        const QString xml = QString::fromUtf8(
            contentOf(sanitizeXlsxBytesForImport(XlsxTestPackage().sheet(sheet).bytes()),
                      QStringLiteral("xl/worksheets/sheet1.xml")));
        EXPECT_TRUE(xml.contains(QStringLiteral("<dimension ref=\"A1:%1\"/>")
                                     .arg(sheet.dimension.contains(u"XFD") ? u"IV15000" : u"A15000")))
            << xml.toStdString();
    }
}

TEST(XlsxPackageSanitizingTest, ASecondRunChangesNothing) {
    // Sanitising its own output must give back the same bytes.
    const QByteArray once = sanitizeXlsxBytesForImport(foreignWorkbook().bytes());

    EXPECT_EQ(sanitizeXlsxBytesForImport(once), once);
}

// A reference outside the list becomes the empty inline text that inlining gives it; one
// inside keeps its reference, without its style.
TEST(XlsxPackageSanitizingTest, AFirstPlaceSharedTypeIsRemovedInThePackage) {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
    // A1 puts t first and points at index 3 of a three-item list (0 to 2). B1 points at index 0
    // and has a style. C1's index 99999999999 lies past the list and past the 32-bit range.
    sheet.rows = {{XlsxTestCell::raw(QStringLiteral(R"(<c t="s" r="A1"><v>3</v></c>)")),
                   XlsxTestCell::raw(QStringLiteral(R"(<c r="B1" s="2" t="s"><v>0</v></c>)")),
                   XlsxTestCell::raw(QStringLiteral(R"(<c r="C1" t="s" s="2"><v>99999999999</v></c>)"))}};
    const QByteArray bytes =
        XlsxTestPackage()
            .sheet(sheet)
            .sharedStringsXml(R"(<sst><si><t>هوية</t></si><si/><si><t>بعد الفارغ</t></si></sst>)")
            .bytes();

    const QString xml = QString::fromUtf8(
        contentOf(sanitizeXlsxBytesForImport(bytes), QStringLiteral("xl/worksheets/sheet1.xml")));

    EXPECT_TRUE(xml.contains(u"<c r=\"A1\" t=\"inlineStr\"><is><t></t></is></c>"))
        << xml.toStdString();
    // B1 loses s="2" and is written with r before t.
    EXPECT_TRUE(xml.contains(u"<c r=\"B1\" t=\"s\"><v>0</v></c>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<c r=\"C1\" t=\"inlineStr\"><is><t></t></is></c>"))
        << xml.toStdString();
}

TEST(XlsxPackageSanitizingTest, EntriesAreChosenByTheirNames) {
    // Both repairs would change this text: a number format with a built-in id and a styled cell.
    const QByteArray part(R"(<numFmts count="1"><numFmt numFmtId="14" formatCode="x"/></numFmts>)"
                          R"(<c r="A1" s="1"><v>1</v></c>)");
    // Read as styles, the numFmts block with id 14 is removed entirely, while the cell keeps
    // s="1".
    const QByteArray asStyles(R"(<c r="A1" s="1"><v>1</v></c>)");
    // Read as a worksheet, the cell loses s="1" and the numFmts text is kept.
    const QByteArray asWorksheet(
        R"(<numFmts count="1"><numFmt numFmtId="14" formatCode="x"/></numFmts><c r="A1"><v>1</v></c>)");
    // Backslash separators are accepted, but matching is case-sensitive (sheet7.XML and Styles.xml
    // are left alone). A worksheet needs the xl/worksheets/ path and the .xml ending, so
    // chartsheets and .rels parts are untouched. Any styles.xml under xl, even in theme or
    // worksheets, is treated as styles.
    const struct {
        const char* name;
        QByteArray out;
    } cases[] = {
        {"xl/worksheets/sheet7.xml", asWorksheet},
        {"xl\\worksheets\\sheet7.xml", asWorksheet},
        {"xl/worksheets/_rels/sheet7.xml.rels", part},
        {"xl/worksheets/sheet7.XML", part},
        {"worksheets/sheet7.xml", part},
        {"xl/chartsheets/sheet7.xml", part},
        {"xl/theme/styles.xml", asStyles},
        {"xl\\styles.xml", asStyles},
        {"xl/worksheets/styles.xml", asStyles},
        {"xl/Styles.xml", part},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray bytes =
            XlsxTestPackage().sheet(QStringLiteral("S"), {{1}}).part(c.name, part).bytes();
        const QByteArray out = sanitizeXlsxBytesForImport(bytes);
        EXPECT_EQ(contentOf(out, c.name).toStdString(), c.out.toStdString());
        // The part is replaced where it stands and never added beside the original.
        EXPECT_EQ(entriesOf(out).size(), entriesOf(bytes).size());
    }
}

// The list is found, so the reference past its end is inlined; the one inside it stays.
TEST(XlsxPackageSanitizingTest, SharedStringsAreFoundUnderABackslashName) {
    // Removes the forward-slash part, so the only list left is the one named with a backslash.
    const QByteArray bytes = XlsxTestPackage()
                                 .sheet(QStringLiteral("S"),
                                        {{XlsxTestCell("نص"), XlsxTestCell::raw(QStringLiteral(
                                                                  R"(<c r="B1" t="s"><v>1</v></c>)"))}})
                                 .removePart(QStringLiteral("xl/sharedStrings.xml"))
                                 .part(QStringLiteral("xl\\sharedStrings.xml"),
                                       QByteArray("<sst><si><t>نص</t></si></sst>"))
                                 .bytes();

    const QString xml = QString::fromUtf8(
        contentOf(sanitizeXlsxBytesForImport(bytes), QStringLiteral("xl/worksheets/sheet1.xml")));

    EXPECT_TRUE(xml.contains(u"<c r=\"B1\" t=\"inlineStr\"><is><t></t></is></c>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<c r=\"A1\" t=\"s\"><v>0</v></c>")) << xml.toStdString();
}

TEST(XlsxPackageSanitizingTest, AByteSequenceThatIsNotUtf8NamesItsEntry) {
    // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is not a continuation byte.
    const QByteArray bad("<a>\xc3\x28</a>");
    for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = XlsxTestPackage()
                                     .sheet(QStringLiteral("S"), {{XlsxTestCell("نص")}})
                                     .stylesXml(QStringLiteral("<styleSheet/>"))
                                     .part(name, bad)
                                     .bytes();
        // Each of the three parts the sanitiser decodes throws vxlsx::XmlEncodingError, with the
        // entry name in the message.
        EXPECT_EQ(testsupport::failureOf([&] { sanitizeXlsxBytesForImport(bytes); }),
                  QStringLiteral("XML: invalid UTF-8 in ") + name);
        EXPECT_THROW(sanitizeXlsxBytesForImport(bytes), vxlsx::XmlEncodingError);
    }

    // A part outside the repaired set is never decoded, so its bad bytes pass through unchanged.
    const QByteArray elsewhere =
        XlsxTestPackage().sheet(QStringLiteral("S"), {{1}}).part("docProps/core.xml", bad).bytes();
    EXPECT_EQ(sanitizeXlsxBytesForImport(elsewhere), elsewhere);
}

TEST(XlsxPackageSanitizingTest, PackageFailuresPassThrough) {
    // Input that is not a zip is reported with the package reader's message as it stands.
    EXPECT_EQ(testsupport::failureOf([] { sanitizeXlsxBytesForImport("not a package"); }),
              QStringLiteral("ZIP: Not a zip archive"));

    const QByteArray bytes = foreignWorkbook().bytes();
    // Corrupt entry data gives a ZIP message that ends with the entry name in parentheses.
    const QByteArray damaged =
        testsupport::damageZipEntryData(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString damage = testsupport::failureOf([&] { sanitizeXlsxBytesForImport(damaged); });
    EXPECT_TRUE(damage.startsWith(u"ZIP: ")) << damage.toStdString();
    EXPECT_TRUE(damage.endsWith(u"(xl/worksheets/sheet1.xml)")) << damage.toStdString();

    // With entryLimit 64, the call must throw a ZipLimitError naming xl/sharedStrings.xml.
    // Returning normally records a failure, and any other exception escapes and fails the test.
    vxlsx::ZipReadLimits limits;
    limits.entryLimit = 64;
    try {
        sanitizeXlsxBytesForImport(bytes, limits);
        ADD_FAILURE() << "no limit error";
    } catch (const vxlsx::ZipLimitError& error) {
        EXPECT_EQ(error.entryName(), QStringLiteral("xl/sharedStrings.xml"));
    }
}

TEST(XlsxPackageSanitizingTest, TheReaderFindsTheSameCellsAfterRepair) {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
    sheet.dimension = QStringLiteral("A1:XFD1048576");
    // Covers styled cells, escaped text, a str formula, a styled shared reference with t first, a
    // blank cell, a decimal, and inline text containing s="42".
    sheet.rows = {
        {XlsxTestCell("اسم رب الأسرة").style(3), XlsxTestCell("رقم الهوية"), XlsxTestCell()},
        {XlsxTestCell("أحمد & <علي> \"الكبير\""), XlsxTestCell(123456789).style(5),
         XlsxTestCell::formula(QStringLiteral("A2"), QStringLiteral("x"), QStringLiteral("str"))},
        {XlsxTestCell::raw(QStringLiteral(R"(<c t="s" r="A3" s="1"><v>0</v></c>)")),
         XlsxTestCell::inlineString(QStringLiteral("مقاس s=\"42\"")), XlsxTestCell(2.5)},
    };
    const QByteArray bytes = XlsxTestPackage().sheet(sheet).stylesXml(kStyles).bytes();

    const vxlsx::XlsxWorkbook before = vxlsx::readXlsxWorkbook(bytes);
    const vxlsx::XlsxWorkbook after = vxlsx::readXlsxWorkbook(sanitizeXlsxBytesForImport(bytes));

    ASSERT_EQ(after.sheets.size(), before.sheets.size());
    const vxlsx::XlsxSheet& was = before.sheets.at(0);
    const vxlsx::XlsxSheet& is = after.sheets.at(0);
    ASSERT_EQ(is.rowCount(), was.rowCount());
    ASSERT_EQ(is.columnCount(), was.columnCount());
    for (int row = 0; row < was.rowCount(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(is.row(row), was.row(row));
    }
    // The text s="42" inside a cell must survive the stripping of s attributes.
    EXPECT_EQ(is.row(2).at(1)->text, QStringLiteral("مقاس s=\"42\""));
}

// The package as the sanitiser left it when it inlined every shared-string cell: each worksheet
// through the text routine, with the list of the shared-strings part.
QByteArray withEveryReferenceInlined(const QByteArray& bytes) {
    // Takes the list from the first entry whose name ends in sharedStrings.xml, with either
    // separator; if there is none, the list stays empty.
    vxlsx::ZipPackage package(bytes);
    QStringList shared;
    for (int i = 0; i < package.entries().size(); ++i) {
        if (package.entries().at(i).name.endsWith(u"sharedStrings.xml")) {
            shared = parseSharedStringsXml(vxlsx::decodeUtf8Strict(package.read(i), {}));
            break;
        }
    }
    QVector<vxlsx::ZipReplacement> replacements;
    for (int i = 0; i < package.entries().size(); ++i) {
        const QString& name = package.entries().at(i).name;
        // Replaces only entries whose names contain /worksheets/ and end in .xml, each run through
        // the worksheet routine with the full list.
        if (name.contains(u"/worksheets/") && name.endsWith(u".xml")) {
            const QString text = vxlsx::decodeUtf8Strict(package.read(i), name);
            replacements.append({i, sanitizeWorksheetXml(text, shared).toUtf8()});
        }
    }
    return vxlsx::rewriteZipPackage(bytes, replacements);
}

// Compares sheet names, sizes and rows in order. An ASSERT returns from this helper at the first
// mismatch, and the test still records that as a failure.
void expectSameCells(const vxlsx::XlsxWorkbook& is, const vxlsx::XlsxWorkbook& was) {
    ASSERT_EQ(is.sheets.size(), was.sheets.size());
    for (qsizetype s = 0; s < was.sheets.size(); ++s) {
        SCOPED_TRACE(was.sheets.at(s).name.toStdString());
        const vxlsx::XlsxSheet& sheet = is.sheets.at(s);
        EXPECT_EQ(sheet.name, was.sheets.at(s).name);
        ASSERT_EQ(sheet.rowCount(), was.sheets.at(s).rowCount());
        ASSERT_EQ(sheet.columnCount(), was.sheets.at(s).columnCount());
        for (int row = 0; row < sheet.rowCount(); ++row) {
            ASSERT_EQ(sheet.row(row), was.sheets.at(s).row(row)) << "row " << row;
        }
    }
}

// Keeping the references the list resolves changes nothing the reader finds: every fixture
// workbook, and texts of every form a shared-strings part holds them in.
TEST(XlsxPackageSanitizingTest, KeptReferencesReadAsInlinedTexts) {
    // Loads every .xlsx in the fixtures folder; at least three must be found, so an empty or wrong
    // folder path fails instead of testing nothing.
    QVector<QPair<QString, QByteArray>> workbooks;
    const QDir fixtures(QStringLiteral(VELMORA_XLSX_FIXTURES));
    for (const QString& name : fixtures.entryList({QStringLiteral("*.xlsx")}, QDir::Files)) {
        QFile file(fixtures.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        workbooks.append({name, file.readAll()});
    }
    ASSERT_GE(workbooks.size(), 3);
    workbooks.append({QStringLiteral("foreign"), foreignWorkbook().bytes()});
    XlsxTestSheet forms;
    forms.name = QStringLiteral("الأسر");
    // The indexes include padding (" 3 "), leading zeros (0005), a formula element with a style,
    // and D2's index 40, which lies past the list's seven items.
    forms.rows = {
        {XlsxTestCell::raw(QStringLiteral(R"(<c r="A1" t="s"><v>0</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="B1" s="4" t="s"><f/><v>1</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="C1" t="s"><v>2</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="D1" t="s"><v> 3 </v></c>)"))},
        {XlsxTestCell::raw(QStringLiteral(R"(<c r="A2" t="s"><v>4</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="B2" t="s"><v>0005</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="C2" t="s"><v>6</v></c>)")),
         XlsxTestCell::raw(QStringLiteral(R"(<c r="D2" t="s"><v>40</v></c>)"))},
    };
    // The items cover preserved spaces with entities, rich-text runs, a character reference for a
    // line break, a phonetic run, a digit text, an empty <si/>, an empty <t> and a hex character
    // reference.
    workbooks.append(
        {QStringLiteral("forms"),
         XlsxTestPackage()
             .sheet(forms)
             .sharedStringsXml(QStringLiteral(
                 R"(<sst><si><t xml:space="preserve"> أحمد &amp; &lt;علي&gt; "x" 'y' </t></si>)"
                 R"(<si><r><rPr><b/></rPr><t>غامق</t></r><r><t> وعادي</t></r></si>)"
                 R"(<si><t>سطر&#10;ثانٍ</t><rPh sb="0" eb="1"><t>ignored</t></rPh></si>)"
                 R"(<si><t>3</t></si><si/><si><t></t></si><si><t>ملاحظة&#x41;</t></si></sst>)"))
             .bytes()});
    // Builds three hundred rows that repeat the texts "0" to "6" next to a long text and a number.
    QVector<testsupport::XlsxTestRow> longRows;
    const QString longText = QStringLiteral("نص طويل للملاحظات ").repeated(40);
    for (int i = 0; i < 300; ++i) {
        longRows << testsupport::XlsxTestRow{XlsxTestCell(QString::number(i % 7)),
                                             XlsxTestCell(longText), XlsxTestCell(i)};
    }
    workbooks.append({QStringLiteral("long"),
                      XlsxTestPackage().sheet(QStringLiteral("S"), longRows).bytes()});

    // For each workbook, the sanitiser's output, which keeps resolvable references, must read the
    // same as the version with every reference inlined.
    for (const auto& [name, bytes] : workbooks) {
        SCOPED_TRACE(name.toStdString());
        const QByteArray kept = sanitizeXlsxBytesForImport(bytes);
        expectSameCells(vxlsx::readXlsxWorkbook(kept),
                        vxlsx::readXlsxWorkbook(withEveryReferenceInlined(bytes)));
    }
}

}  // namespace
