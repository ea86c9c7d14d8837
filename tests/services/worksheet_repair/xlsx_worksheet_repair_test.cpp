/*
 * Checks that repairWorksheetBytes, which works on a worksheet part's raw bytes, agrees with
 * decoding through vxlsx::decodeUtf8Strict followed by sanitizeWorksheetXml. The helper takes its
 * expectation from the text path. Changed text means the same bytes, unchanged text means no
 * value, and a decoding failure means the same XmlEncodingError message. The byte routine gets
 * shared strings pre-escaped by escapedSharedStrings, while the text routine gets them raw. Cases
 * cover the text tests' inputs, encoding edge cases, invalid UTF-8, an empty shared list and a
 * generated full sheet.
 */
#include <gtest/gtest.h>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "platform/xlsx/utf8_text.h"
#include "src/services/xlsx_import_sanitizer.h"
#include "src/services/xlsx_worksheet_repair.h"

namespace {

// The same entry name goes to both the decoder and the byte routine, so their error messages can
// be compared.
const QString kEntry = QStringLiteral("xl/worksheets/sheet1.xml");

// A fourth, null entry puts index 3 in range with an empty text, so the past-the-end cases here
// use index 4.
const QStringList kShared = {QStringLiteral("أحمد"), QStringLiteral(R"(a&b<c>"d'e)"),
                             QStringLiteral("  بين فراغين  "), QString()};

// The byte repair against the text repairs it stands in for: the same bytes, the same "no
// change", the same failure.
void expectSameAsTextRepairs(const QByteArray& bytes, const QStringList& shared = kShared) {
    // Stays empty when decoding throws, which sends the check down the failure branch below.
    std::optional<QString> text;
    QString failure;
    try {
        text = vxlsx::decodeUtf8Strict(bytes, kEntry);
    } catch (const vxlsx::XmlEncodingError& error) {
        failure = error.message();
    }
    // The byte routine receives the strings already escaped, in the form pinned down by
    // SharedStringsAreEscapedOnce.
    const QVector<QByteArray> escaped = escapedSharedStrings(shared);
    // Bytes that fail to decode must make the byte routine throw too, with the decoder's exact
    // message; returning any result counts as a failure.
    if (!text) {
        try {
            repairWorksheetBytes(bytes, escaped, kEntry);
            ADD_FAILURE() << "no failure for bytes that are not UTF-8";
        } catch (const vxlsx::XmlEncodingError& error) {
            EXPECT_EQ(error.message(), failure);
        }
        return;
    }
    const QString expected = sanitizeWorksheetXml(*text, shared);
    const std::optional<QByteArray> repaired = repairWorksheetBytes(bytes, escaped, kEntry);
    // If the text routine changes nothing, the byte routine must return no value. The streamed
    // message is built only when the check fails, which is exactly when repaired holds a value to
    // print.
    if (expected == *text) {
        EXPECT_FALSE(repaired.has_value()) << repaired->toStdString();
        return;
    }
    // ASSERT ends the test here, so the dereference below never meets an empty result.
    ASSERT_TRUE(repaired.has_value()) << expected.toStdString();
    // The text routine's result passes through QString::fromUtf8, which drops a U+FEFF that
    // starts it; the package keeps it, as the byte repair does.
    QByteArray expectedBytes = expected.toUtf8();
    // The second condition avoids adding a mark when the text result still begins with one.
    if (text->startsWith(QChar(0xFEFF)) && !expected.startsWith(QChar(0xFEFF))) {
        expectedBytes.prepend("\xEF\xBB\xBF");
    }
    EXPECT_EQ(repaired->toStdString(), expectedBytes.toStdString());
}

struct RepairCase {
    const char* name;
    QByteArray xml;
};

// Defaults to the four-entry list; callers pass {} to cover the case with no shared strings.
void expectEachSame(const std::vector<RepairCase>& cases, const QStringList& shared = kShared) {
    for (const RepairCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectSameAsTextRepairs(c.xml, shared);
    }
}

// These are the text tests' worksheet inputs without expected strings, since the text routine
// supplies each expectation.
TEST(WorksheetBytesRepairTest, MatchesTheTextRepairsOnTheirOwnCases) {
    expectEachSame({
        {"style attributes of rows and cells",
         R"(<row r="1" s="3" customFormat="1"><c r="A1" s="12"><v>5</v></c></row>)"},
        {"style words in a cell's text",
         R"(<c r="A1" s="2" t="inlineStr"><is><t>مقاس s="42" > 3</t></is></c>)"},
        {"other attributes ending in s",
         R"(<cols><col min="1" max="2" style="4" width="9"/></cols><c r="A1" ss="1"><v>1</v></c>)"},
        {"A1:XFD1048576", R"(<dimension ref="A1:XFD1048576"/>)"},
        {"inside the limits", R"(<dimension ref="B2:IV15000"/>)"},
        {"one cell", R"(<dimension ref="B2"/>)"},
        {"an unreadable end", R"(<dimension ref="A1:B"/>)"},
        {"three parts", R"(<dimension ref="A1:B2:C3"/>)"},
        {"an unreadable start", R"(<dimension ref="x:ZZ20000"/>)"},
        {"lower case, blanks", "<dimension\n ref=\"a1: c5 \"/>"},
        {"name as written", R"(<DIMENSION REF="A1:AAA9"></DIMENSION>)"},
        {"column past the int range", R"(<dimension ref="A1:ZZZZZZZZ9"/>)"},
        {"row past the int range", R"(<dimension ref="A1:A99999999999"/>)"},
        {"start past the int range", R"(<dimension ref="B99999999999:C3"/>)"},
        {"shared-string cell", R"(<c r="A1" t="s"><v>0</v></c>)"},
        {"first-place type", R"(<c t="s" r="A1"><v>0</v></c>)"},
        {"capitals", R"(<C R="A1" T="S"><V>0</V></C>)"},
        {"empty formula", R"(<c r="B3" t="s"> <f t="shared" si="0"/> <v>2</v></c>)"},
        {"index past the end", R"(<c r="A1" t="s"><v>4</v></c>)"},
        {"index past the int range", R"(<c r="A1" t="s"><v>99999999999</v></c>)"},
        {"escaping", R"(<c r="A1" t="s"><v>1</v></c>)"},
        {"line breaks around the value", "<c r=\"A1\" t=\"s\">\n  <v>0</v>\n</c>"},
        {"self-closing cell", R"(<c r="A1" t="s"/><c r="B1" t="s"><v>0</v></c>)"},
        {"number cell before", R"(<c r="A1"><v>5</v></c><c r="B1" t="s"><v>0</v></c>)"},
        {"formula text", R"(<c r="A1" t="s"><f>B1</f><v>0</v></c>)"},
        {"type at the end of a name", R"(<c r="A1" ext="s"><v>0</v></c>)"},
        {"every repair at once",
         R"(<dimension ref="A1:XFD3"/><row r="1" s="1"><c r="A1" s="4" t="s"><v>0</v></c></row>)"},
    });
}

TEST(WorksheetBytesRepairTest, MatchesTheTextRepairsOnOddParts) {
    // Only agreement between the two paths is asserted. The inputs cover cases where a byte scan
    // could drift from the text routine: quoting, attribute order and repeats, byte-order marks,
    // ASCII and Unicode blanks, multibyte characters, zero bytes, and markup inside CDATA or
    // comments.
    expectEachSame({
        {"nothing to repair", R"(<worksheet><sheetData><row r="1"><c r="A1"><v>1</v></c></row></sheetData></worksheet>)"},
        {"empty part", ""},
        {"attributes in any order", R"(<c s="1" t="s" r="A1"><v>0</v></c><c r="B1" t="s" s="1"><v>1</v></c>)"},
        {"type twice", R"(<c t="s" r="A1"  t="s"><v>0</v></c>)"},
        {"type glued to the next attribute", R"(<c r="A1" t="s"x="1"><v>0</v></c>)"},
        {"single quotes are no match", R"(<c r='A1' t='s'><v>0</v></c><dimension ref='A1:XFD9'/>)"},
        {"single-quoted neighbours", R"(<c r='A1' t="s" s='1'><v>0</v></c>)"},
        {"self-closing cell with blanks", R"(<c r="A1" t="s" /><c t="s"/>)"},
        {"formula element with blanks and attributes",
         "<c r=\"A1\" t=\"s\">\t<f t=\"shared\" ref=\"A1:A9\" si=\"3\" />\r\n<v>2</v> \n</c>"},
        {"bare formula element", R"(<c r="A1" t="s"><f/><v>0</v></c>)"},
        {"another element starting with f", R"(<c r="A1" t="s"><font/><v>0</v></c>)"},
        {"formula element with a child", R"(<c r="A1" t="s"><f><x/></f><v>0</v></c>)"},
        {"upper-case tags everywhere", R"(<C T="S" R="A1"><F/><V>1</V></C><DiMeNsIoN Ref="a1:zz99999"/>)"},
        {"long s in the type", "<c r=\"A1\" t=\"\xC5\xBF\"><v>0</v></c>"},
        {"long s in the dimension", "<dimen\xC5\xBFion ref=\"A1:XFD9\"/>"},
        {"long s in a style is no style", "<c r=\"A1\" \xC5\xBF=\"1\"><v>0</v></c>"},
        {"CDATA holding markup",
         R"(<c r="A1" t="str"><v><![CDATA[<c r="B1" t="s"><v>0</v></c> s="1"]]></v></c>)"},
        {"comment holding markup",
         R"(<!-- <c r="A1" t="s"><v>1</v></c> <dimension ref="A1:XFD9"/> --><row r="1" s="2"/>)"},
        {"huge indexes", R"(<c t="s"><v>2147483647</v></c><c t="s"><v>2147483648</v></c><c t="s"><v>00000000000000000001</v></c>)"},
        {"empty index", R"(<c t="s"><v></v></c>)"},
        {"value with blanks", R"(<c t="s"><v> 0</v></c>)"},
        {"huge dimension", R"(<dimension ref="A0000000000000000001:B99999999999"/><dimension ref="AB2147483647:C2147483648"/>)"},
        {"dimension row zero", R"(<dimension ref="A0:ZZ0"/>)"},
        {"dimension edge of the int range", R"(<dimension ref="A1:FXSHRXW1"/><dimension ref="A1:FXSHRXX1"/>)"},
        {"empty dimension", R"(<dimension ref=""/><dimension ref="A1:XFD9"/>)"},
        {"dimension without a quote", R"(<dimension ref="A1:XFD9)"},
        {"dimension without a blank", R"(<dimensionref="A1:XFD9"/>)"},
        {"dimension blanks kinds", "<dimension\t\r\n\v\f ref=\"A1:B2\"/>"},
        {"dimension with Unicode blanks",
         "<dimension ref=\"\xC2\xA0" "A1\xE2\x80\x83:\xE3\x80\x80" "b2\xC2\x85\"/><dimension ref=\"A1:\xE2\x80\x8B" "B2\"/>"},
        {"attributes with Unicode blanks", "<c \xC2\xA0r=\"A1\" t=\"s\"\xE2\x80\xA8><v>0</v></c>"},
        {"style attribute made by a removal", R"(<dimension s="1" ref="A1:XFD9"/><c s="1" t="s"><v>0</v></c>)"},
        {"removal gluing a cell's name", R"(<c s="1" t="s"><v>0</v></c>)"},
        {"removal making a value tag", R"(<c t="s"><v s="1">0</v  ></c><c t="s"><v s="2">0</v></c s="3">)"},
        {"style after text outside tags", R"(<x>a s="1"</x> s="2"<y s="3"/>)"},
        {"style at the very start", R"( s="1"<c s="2"/>)"},
        {"blank runs before styles", "<row   \t s=\"1\"\n\ns=\"2\"s=\"3\"/>"},
        {"style without digits", R"(<c s="" r="A1"/><c s="x"/><c s="1/>)"},
        {"tag end inside a value", R"(<c r="A>1" s="1" t="s"><v>0</v></c>)"},
        {"cell name longer", R"(<col t="s"><v>0</v></col><cx t="s"><v>0</v></cx>)"},
        {"cell without blank", R"(<ct="s"><v>0</v></c>)"},
        {"end tag apart", R"(<c t="s"><v>0</v><x/></c><c t="s"><v>0</v>)"},
        {"a byte-order mark before", "\xEF\xBB\xBF<c t=\"s\"><v>0</v></c>"},
        {"a byte-order mark alone", "\xEF\xBB\xBF<c r=\"A1\"/>"},
        {"two byte-order marks", "\xEF\xBB\xBF\xEF\xBB\xBF<row s=\"1\"/>"},
        {"non-characters are text", "<c t=\"s\"><v>0</v></c>\xEF\xBF\xBF\xEF\xBF\xBE"},
        {"four-byte text", "<c t=\"s\" r=\"\xF0\x9F\x98\x80\"><v>0</v></c>"},
        {"zero bytes", QByteArray("<c\0t=\"s\"><v>0</v></c><c \0t=\"s\"><v>0</v></c>", 38)},
    });
}

TEST(WorksheetBytesRepairTest, FailsAsTheDecoderOnBytesThatAreNotUtf8) {
    // Each input breaks UTF-8 differently, from overlong forms and surrogates to a sequence cut at
    // the end, so every one takes the failure branch and must raise the decoder's message.
    expectEachSame({
        {"overlong", "<c>\xC0\x80</c>"},
        {"overlong three bytes", "<c>\xE0\x80\x80</c>"},
        {"surrogate", "<c>\xED\xA0\x80</c>"},
        {"past U+10FFFF", "<c>\xF4\x90\x80\x80</c>"},
        {"lead byte F5", "<c>\xF5\x80\x80\x80</c>"},
        {"stray continuation", "<c>\x80</c>"},
        {"cut at the end", "<c t=\"s\"><v>0</v></c>\xE2\x82"},
        {"cut before ASCII", "<c>\xE2\x82</c>"},
        {"byte-order mark cut", "\xEF\xBB"},
        {"bad bytes after a long ASCII run", QByteArray(64, 'a') + "\xFF"},
    });
}

// With no shared strings, t="s" cells must stay as they are, while the first case still loses its
// row style.
TEST(WorksheetBytesRepairTest, WithoutSharedStringsCellsAreNotInlined) {
    expectEachSame({{"shared cell, style", R"(<row s="2"><c r="A1" t="s"><v>0</v></c></row>)"},
                    {"shared cell alone", R"(<c r="A1" t="s"><v>0</v></c>)"}},
                   {});
}

TEST(WorksheetBytesRepairTest, SharedStringsAreEscapedOnce) {
    // Escaping covers &, <, > and the double quote but leaves the apostrophe, and non-ASCII text
    // passes through as UTF-8.
    const QVector<QByteArray> escaped =
        escapedSharedStrings({QStringLiteral(R"(a&b<c>"d'e)"), QStringLiteral("أ&")});
    EXPECT_EQ(escaped, QVector<QByteArray>({"a&amp;b&lt;c&gt;&quot;d'e", "أ&amp;"}));
}

// A 300-row, 20-column sheet, columns A to T, puts many repairs in one part, and its dimension
// A1:T20000 lies past the row limit.
TEST(WorksheetBytesRepairTest, MatchesTheTextRepairsOnAWholeSheet) {
    QByteArray sheet = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                       "<worksheet><dimension ref=\"A1:T20000\"/><sheetData>";
    for (int r = 1; r <= 300; ++r) {
        // Every row carries a style attribute to be stripped.
        sheet += "<row r=\"" + QByteArray::number(r) + "\" s=\"1\" spans=\"1:20\">";
        for (int c = 0; c < 20; ++c) {
            const QByteArray ref = QByteArray(1, char('A' + c)) + QByteArray::number(r);
            // Every third column from A is a styled shared cell with index (r + c) % 5, from 0 to
            // 4. Row 1, column A reads index 1. Index 4 is past the four-entry list and gives an
            // empty text.
            if (c % 3 == 0) {
                sheet += "<c r=\"" + ref + "\" s=\"2\" t=\"s\"><v>" + QByteArray::number((r + c) % 5) + "</v></c>";
            } else if (c % 3 == 1) {
                // Plain number cells with no type to rewrite.
                sheet += "<c r=\"" + ref + "\"><v>" + QByteArray::number(r * c) + "</v></c>";
            } else {
                // Inline text holding a style-like word, which is cell data and must come through
                // as it is.
                sheet += "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>نص s=\"9\"</t></is></c>";
            }
        }
        sheet += "</row>";
    }
    sheet += "</sheetData></worksheet>";
    expectSameAsTextRepairs(sheet);
}

}  // namespace
