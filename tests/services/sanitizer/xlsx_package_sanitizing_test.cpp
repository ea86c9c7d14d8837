#include <gtest/gtest.h>
#include <QByteArray>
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

struct StoredEntry {
    QString name;
    bool isFile = true;
    QByteArray content;

    bool operator==(const StoredEntry&) const = default;
};

QVector<StoredEntry> entriesOf(const QByteArray& bytes) {
    vxlsx::ZipPackage package(bytes);
    QVector<StoredEntry> entries;
    for (int i = 0; i < package.entries().size(); ++i) {
        const vxlsx::ZipEntry& entry = package.entries().at(i);
        entries.append({entry.name, entry.isFile, entry.isFile ? package.read(i) : QByteArray()});
    }
    return entries;
}

QByteArray contentOf(const QByteArray& bytes, const QString& name) {
    for (const StoredEntry& entry : entriesOf(bytes)) {
        if (entry.name == name) {
            return entry.content;
        }
    }
    ADD_FAILURE() << "no entry " << name.toStdString();
    return {};
}

const QString kStyles = QStringLiteral(
    R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet><numFmts count="2">)"
    R"(<numFmt numFmtId="14" formatCode="yyyy-mm-dd"/><numFmt numFmtId="165" formatCode="0.000"/>)"
    R"(</numFmts><fonts count="1"><font/></fonts></styleSheet>)");

// A workbook as other programs save it: shared strings, style indexes, an oversized dimension,
// a redefined built-in number format, folder entries and a part the repairs never look at.
XlsxTestPackage foreignWorkbook() {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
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

    ASSERT_EQ(after.size(), before.size());
    const QStringList shared = package.sharedStrings();
    for (int i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(before[i].name.toStdString());
        EXPECT_EQ(after[i].name, before[i].name);
        EXPECT_EQ(after[i].isFile, before[i].isFile);
        const QString name = before[i].name;
        QByteArray expected = before[i].content;
        if (name == u"xl/styles.xml") {
            expected = sanitizeStylesXml(QString::fromUtf8(expected)).toUtf8();
        } else if (name.startsWith(u"xl/worksheets/sheet")) {
            expected = sanitizeWorksheetXml(QString::fromUtf8(expected), shared).toUtf8();
        } else if (before[i].isFile) {
            EXPECT_EQ(testsupport::zipEntryStoredData(out, name),
                      testsupport::zipEntryStoredData(bytes, name))
                << "copied as stored";
        }
        EXPECT_EQ(after[i].content.toStdString(), expected.toStdString());
    }

    const QString sheet =
        QString::fromUtf8(contentOf(out, QStringLiteral("xl/worksheets/sheet1.xml")));
    EXPECT_TRUE(sheet.contains(u"<dimension ref=\"A1:IV15000\"/>"));
    EXPECT_TRUE(sheet.contains(u"<is><t>أحمد &amp; &lt;علي&gt;</t></is>"));
    EXPECT_FALSE(sheet.contains(u"t=\"s\""));
    EXPECT_FALSE(sheet.contains(u" s=\""));
    EXPECT_EQ(QString::fromUtf8(contentOf(out, QStringLiteral("xl/styles.xml"))),
              R"(<?xml version="1.0" encoding="UTF-8"?><styleSheet><numFmts count="1">)"
              R"(<numFmt numFmtId="165" formatCode="0.000"/></numFmts><fonts count="1"><font/>)"
              R"(</fonts></styleSheet>)");
}

TEST(XlsxPackageSanitizingTest, ASecondRunChangesNothing) {
    const QByteArray once = sanitizeXlsxBytesForImport(foreignWorkbook().bytes());

    EXPECT_EQ(sanitizeXlsxBytesForImport(once), once);
}

TEST(XlsxPackageSanitizingTest, AFirstPlaceSharedTypeIsRemovedInThePackage) {
    XlsxTestSheet sheet;
    sheet.name = QStringLiteral("الأسر");
    sheet.rows = {{XlsxTestCell::raw(QStringLiteral(R"(<c t="s" r="A1"><v>2</v></c>)")),
                   XlsxTestCell::raw(QStringLiteral(R"(<c r="B1" s="2" t="s"><v>0</v></c>)"))}};
    const QByteArray bytes =
        XlsxTestPackage()
            .sheet(sheet)
            .sharedStringsXml(R"(<sst><si><t>هوية</t></si><si/><si><t>بعد الفارغ</t></si></sst>)")
            .bytes();

    const QString xml = QString::fromUtf8(
        contentOf(sanitizeXlsxBytesForImport(bytes), QStringLiteral("xl/worksheets/sheet1.xml")));

    EXPECT_TRUE(xml.contains(u"<c r=\"A1\" t=\"inlineStr\"><is><t>بعد الفارغ</t></is></c>"))
        << xml.toStdString();
    EXPECT_TRUE(xml.contains(u"<c r=\"B1\" t=\"inlineStr\"><is><t>هوية</t></is></c>"))
        << xml.toStdString();
}

TEST(XlsxPackageSanitizingTest, EntriesAreChosenByTheirNames) {
    // Both repairs would change this text: a number format with a built-in id and a styled cell.
    const QByteArray part(R"(<numFmts count="1"><numFmt numFmtId="14" formatCode="x"/></numFmts>)"
                          R"(<c r="A1" s="1"><v>1</v></c>)");
    const QByteArray asStyles(R"(<c r="A1" s="1"><v>1</v></c>)");
    const QByteArray asWorksheet(
        R"(<numFmts count="1"><numFmt numFmtId="14" formatCode="x"/></numFmts><c r="A1"><v>1</v></c>)");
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
        EXPECT_EQ(entriesOf(out).size(), entriesOf(bytes).size());
    }
}

TEST(XlsxPackageSanitizingTest, SharedStringsAreFoundUnderABackslashName) {
    const QByteArray bytes = XlsxTestPackage()
                                 .sheet(QStringLiteral("S"), {{XlsxTestCell("نص")}})
                                 .removePart(QStringLiteral("xl/sharedStrings.xml"))
                                 .part(QStringLiteral("xl\\sharedStrings.xml"),
                                       QByteArray("<sst><si><t>نص</t></si></sst>"))
                                 .bytes();

    const QString xml = QString::fromUtf8(
        contentOf(sanitizeXlsxBytesForImport(bytes), QStringLiteral("xl/worksheets/sheet1.xml")));

    EXPECT_TRUE(xml.contains(u"<is><t>نص</t></is>")) << xml.toStdString();
}

TEST(XlsxPackageSanitizingTest, AByteSequenceThatIsNotUtf8NamesItsEntry) {
    const QByteArray bad("<a>\xc3\x28</a>");
    for (const char* name : {"xl/worksheets/sheet1.xml", "xl/sharedStrings.xml", "xl/styles.xml"}) {
        SCOPED_TRACE(name);
        const QByteArray bytes = XlsxTestPackage()
                                     .sheet(QStringLiteral("S"), {{XlsxTestCell("نص")}})
                                     .stylesXml(QStringLiteral("<styleSheet/>"))
                                     .part(name, bad)
                                     .bytes();
        EXPECT_EQ(testsupport::failureOf([&] { sanitizeXlsxBytesForImport(bytes); }),
                  QStringLiteral("XML: invalid UTF-8 in ") + name);
        EXPECT_THROW(sanitizeXlsxBytesForImport(bytes), vxlsx::XmlEncodingError);
    }

    const QByteArray elsewhere =
        XlsxTestPackage().sheet(QStringLiteral("S"), {{1}}).part("docProps/core.xml", bad).bytes();
    EXPECT_EQ(sanitizeXlsxBytesForImport(elsewhere), elsewhere);
}

TEST(XlsxPackageSanitizingTest, PackageFailuresPassThrough) {
    EXPECT_EQ(testsupport::failureOf([] { sanitizeXlsxBytesForImport("not a package"); }),
              QStringLiteral("ZIP: Not a zip archive"));

    const QByteArray bytes = foreignWorkbook().bytes();
    const QByteArray damaged =
        testsupport::damageZipEntryData(bytes, QStringLiteral("xl/worksheets/sheet1.xml"));
    const QString damage = testsupport::failureOf([&] { sanitizeXlsxBytesForImport(damaged); });
    EXPECT_TRUE(damage.startsWith(u"ZIP: ")) << damage.toStdString();
    EXPECT_TRUE(damage.endsWith(u"(xl/worksheets/sheet1.xml)")) << damage.toStdString();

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
    EXPECT_EQ(is.row(2).at(1)->text, QStringLiteral("مقاس s=\"42\""));
}

}  // namespace
