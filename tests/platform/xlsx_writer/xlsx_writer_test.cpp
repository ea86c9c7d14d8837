#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>
#include <functional>

#include "platform/xlsx/xlsx_reader.h"
#include "platform/xlsx/xlsx_writer.h"
#include "platform/xlsx/zip_package.h"

using vxlsx::XlsxCellStyle;
using vxlsx::XlsxTextTooLongError;
using vxlsx::XlsxWriteError;
using vxlsx::XlsxWriter;

namespace {

// Points the temporary folder of every writer made in the test at a folder of its own.
class XlsxWriterTest : public ::testing::Test {
  protected:
    XlsxWriterTest() : saved_(qgetenv("TMPDIR")) { qputenv("TMPDIR", tmp_.path().toLocal8Bit()); }
    ~XlsxWriterTest() override { qputenv("TMPDIR", saved_); }

    QStringList leftOver() const {
        return QDir(tmp_.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

  private:
    QTemporaryDir tmp_;
    QByteArray saved_;
};

}  // namespace

TEST_F(XlsxWriterTest, ANewWorkbookHasNoSheet) {
    XlsxWriter writer;
    EXPECT_TRUE(writer.sheetNames().isEmpty());
    const XlsxWriter::Sheet sheet = writer.addSheet(QStringLiteral("ورقة"));
    EXPECT_EQ(writer.sheetNames(), QStringList{QStringLiteral("ورقة")});
    EXPECT_EQ(writer.findSheet(QStringLiteral("ورقة")), std::optional<int>(sheet));
    EXPECT_EQ(writer.findSheet(QStringLiteral("other")), std::nullopt);
}

// Every refusal of the writer is a failure, never a workbook with a value missing.
TEST_F(XlsxWriterTest, RefusedCallsThrow) {
    struct Case {
        const char* name;
        std::function<void(XlsxWriter&)> call;
    };
    const QVector<Case> cases = {
        {"a sheet name with a slash",
         [](XlsxWriter& w) {
             w.addSheet(QStringLiteral("a/b"));
         }},
        {"a sheet name of 32 characters",
         [](XlsxWriter& w) {
             w.addSheet(QString(32, QLatin1Char('s')));
         }},
        {"the same sheet twice",
         [](XlsxWriter& w) {
             w.addSheet(QStringLiteral("s"));
             w.addSheet(QStringLiteral("s"));
         }},
        {"a row before the last one written",
         [](XlsxWriter& w) {
             const int s = w.addSheet(QStringLiteral("s"));
             w.writeText(s, 3, 0, QStringLiteral("later"));
             w.writeText(s, 4, 0, QStringLiteral("next"));
             w.writeText(s, 2, 0, QStringLiteral("earlier"));
         }},
        {"a sheet that does not exist",
         [](XlsxWriter& w) {
             w.writeText(1, 0, 0, QStringLiteral("x"));
         }},
        {"a merge over no columns",
         [](XlsxWriter& w) {
             w.mergeRow(w.addSheet(QStringLiteral("s")), 0, 0, 0, QStringLiteral("t"), {});
         }},
        {"bytes twice",
         [](XlsxWriter& w) {
             w.addSheet(QStringLiteral("s"));
             w.bytes();
             w.bytes();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XlsxWriter writer;
        EXPECT_THROW(c.call(writer), XlsxWriteError);
    }
    EXPECT_TRUE(leftOver().isEmpty());
}

TEST_F(XlsxWriterTest, ACellTakesAtMost32767Utf16Units) {
    XlsxWriter writer;
    const int sheet = writer.addSheet(QStringLiteral("s"));
    writer.writeText(sheet, 0, 0, QString(32767, QLatin1Char('a')));
    // 16,384 characters outside the basic plane: libxlsxwriter counts 16,384, a cell 32,768.
    const QString astral = QString::fromUtf8("😀").repeated(16384);
    try {
        writer.writeText(sheet, 1, 2, astral);
        ADD_FAILURE() << "no failure";
    } catch (const XlsxTextTooLongError& e) {
        EXPECT_EQ(e.row(), 1);
        EXPECT_EQ(e.column(), 2);
    }
    EXPECT_THROW(writer.mergeRow(sheet, 2, 0, 3, QString(32768, QLatin1Char('t')), XlsxCellStyle{}),
                 XlsxTextTooLongError);
    EXPECT_TRUE(writer.bytes().startsWith("PK"));
}

TEST_F(XlsxWriterTest, TheTemporaryFilesGoOnEveryPath) {
    {
        XlsxWriter writer;
        const int sheet = writer.addSheet(QStringLiteral("s"));
        writer.writeText(sheet, 0, 0, QStringLiteral("x"), XlsxCellStyle{});
        EXPECT_FALSE(leftOver().isEmpty());
        EXPECT_GT(writer.bytes().size(), 0);
    }
    EXPECT_TRUE(leftOver().isEmpty());
    {
        XlsxWriter abandoned;
        abandoned.writeNumber(abandoned.addSheet(QStringLiteral("s")), 0, 0, 5);
    }
    EXPECT_TRUE(leftOver().isEmpty());
}

// A text holding an escape run of the package format ("_x0041_" is how a package spells "A") is
// written with the run's underscore escaped, so that a spreadsheet program shows the text as
// given; the reader takes it back the same way.
TEST_F(XlsxWriterTest, TextsThatLookLikeEscapesAreWrittenAsTheyAre) {
    const struct {
        const char* text;
        const char* stored;
    } cases[] = {
        {"_x0041_", "_x005F_x0041_"},
        {"ملاحظة _x000D_ هنا", "ملاحظة _x005F_x000D_ هنا"},
        {"_x005F_x0041_", "_x005F_x005F_x005F_x0041_"},
        {"_x0041_x0042_", "_x005F_x0041_x005F_x0042_"},
        {"_xABCD_ _xabcd_", "_x005F_xABCD_ _x005F_xabcd_"},
        {"_x41_ _X0041_ _x004G_", "_x41_ _X0041_ _x004G_"},
    };
    XlsxWriter writer;
    const XlsxWriter::Sheet sheet = writer.addSheet(QStringLiteral("S"));
    for (int row = 0; row < int(std::size(cases)); ++row) {
        writer.writeText(sheet, row, 0, QString::fromUtf8(cases[row].text));
    }
    writer.mergeRow(sheet, int(std::size(cases)), 0, 2, QStringLiteral("_x0041_"), XlsxCellStyle{});
    const QByteArray bytes = writer.bytes();

    vxlsx::ZipPackage package(bytes);
    QByteArray parts;
    for (int i = 0; i < package.entries().size(); ++i) {
        parts += package.read(i);
    }
    const vxlsx::XlsxWorkbook read = vxlsx::readXlsxWorkbook(bytes);
    ASSERT_EQ(read.sheets.size(), 1);
    for (int row = 0; row < int(std::size(cases)); ++row) {
        SCOPED_TRACE(cases[row].text);
        EXPECT_TRUE(parts.contains(QByteArray(">") + cases[row].stored + "<"));
        EXPECT_EQ(read.sheets.at(0).row(row).value(0).value_or(vxlsx::XlsxCell{}).text,
                  QString::fromUtf8(cases[row].text));
    }
    EXPECT_EQ(read.sheets.at(0).row(int(std::size(cases))).value(0).value_or(vxlsx::XlsxCell{}).text,
              QStringLiteral("_x0041_"));
}
