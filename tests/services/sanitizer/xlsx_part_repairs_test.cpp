/*
 * Unit tests for three text routines of the import sanitizer. sanitizeStylesXml drops number
 * formats that reuse built-in ids. sanitizeWorksheetXml strips style attributes, clamps dimension
 * references and turns shared-string cells into inline cells. parseSharedStringsXml reads one
 * string per item. Table-driven cases go through one runner and are compared with an exact
 * expected text, and the worksheet cases look up each inline text in a fixed list. The last tests
 * feed inputs built to stall a backtracking search and expect each one back unchanged.
 */
#include <gtest/gtest.h>
#include <QString>
#include <QStringList>

#include "src/services/xlsx_import_sanitizer.h"

namespace {

// One table row: a label shown on failure, the part text handed to the routine, and the exact text
// it must return.
struct PartCase {
    const char* name;
    QString in;
    QString out;
};

// SCOPED_TRACE tags any mismatch with the case's name, so one bad row stands out among many.
// Comparing std::string forms lets gtest print both texts readably.
void expectEachCase(const QVector<PartCase>& cases, const std::function<QString(QString)>& run) {
    for (const PartCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.in).toStdString(), c.out.toStdString());
    }
}

// The cases put the built-in boundary between 163 and 164: ids 3, 14, 22 and 163 go, while 164,
// 165 and an id too large for an integer stay. The count is rewritten to what is left, 2 becoming
// 1, but a wrong count of 7 is left alone when nothing is removed. When every entry goes, the
// whole numFmts element and the blanks after it go too.
TEST(StylesRepairTest, RemovesRedefinedBuiltInNumberFormats) {
    const QVector<PartCase> cases = {
        {"14 and 165: only 165 stays, count 1",
         R"(<styleSheet><numFmts count="2"><numFmt numFmtId="14" formatCode="yyyy-mm-dd"/>)"
         R"(<numFmt numFmtId="165" formatCode="0.000"/></numFmts><fonts count="1"/></styleSheet>)",
         R"(<styleSheet><numFmts count="1"><numFmt numFmtId="165" formatCode="0.000"/>)"
         R"(</numFmts><fonts count="1"/></styleSheet>)"},
        {"only built-in ids: the empty list element goes with the blanks after it",
         "<styleSheet><numFmts count=\"2\"><numFmt numFmtId=\"14\" formatCode=\"yyyy-mm-dd\"/>"
         "<numFmt numFmtId=\"22\" formatCode=\"yyyy-mm-dd h:mm\"/></numFmts>\n  <fonts/>"
         "</styleSheet>",
         "<styleSheet><fonts/></styleSheet>"},
        {"163 is built in, 164 is not",
         R"(<numFmts count="2"><numFmt numFmtId="163" formatCode="a"/>)"
         R"(<numFmt numFmtId="164" formatCode="b"/></numFmts>)",
         R"(<numFmts count="1"><numFmt numFmtId="164" formatCode="b"/></numFmts>)"},
        {"custom ids only: unchanged, even a wrong count",
         R"(<numFmts count="7"><numFmt numFmtId="165" formatCode="0.0"/></numFmts>)",
         R"(<numFmts count="7"><numFmt numFmtId="165" formatCode="0.0"/></numFmts>)"},
        {"an id too large to read stays",
         R"(<numFmts count="2"><numFmt numFmtId="99999999999" formatCode="a"/>)"
         R"(<numFmt numFmtId="3" formatCode="b"/></numFmts>)",
         R"(<numFmts count="1"><numFmt numFmtId="99999999999" formatCode="a"/></numFmts>)"},
        {"names matched without regard to case",
         R"(<NUMFMTS COUNT="1"><NUMFMT NUMFMTID="14" formatCode="x"/></NUMFMTS><fonts/>)",
         R"(<fonts/>)"},
        {"no number formats at all", R"(<styleSheet><fonts/></styleSheet>)",
         R"(<styleSheet><fonts/></styleSheet>)"},
    };
    expectEachCase(cases, [](const QString& xml) { return sanitizeStylesXml(xml); });
}

// Index 0 is plain text, index 1 holds each character the escaping touches, and index 2 has blanks
// at both ends that must survive. With three entries, index 3 is past the end.
const QStringList kShared = {QStringLiteral("أحمد"), QStringLiteral(R"(a&b<c>"d'e)"),
                             QStringLiteral("  بين فراغين  ")};

// The cases set the limits at column IV and row 15000, so A1:XFD1048576 becomes A1:IV15000. Values
// beyond int are still clamped: ZZZZZZZZ9 gives IV9, and a row of leading zeros ending in 12 reads
// as 12. An oversized start row is held at 2147483647 instead. A shared cell is rewritten only
// when it has a value and no formula text, so a self-closing cell or one whose f holds B1 keeps
// t="s".
TEST(WorksheetRepairTest, RemovesStylesClampsDimensionsAndInlinesSharedStrings) {
    const QVector<PartCase> cases = {
        {"style attributes of rows and cells",
         R"(<row r="1" s="3" customFormat="1"><c r="A1" s="12"><v>5</v></c></row>)",
         R"(<row r="1" customFormat="1"><c r="A1"><v>5</v></c></row>)"},
        {"style attribute words inside a cell's text are data",
         R"(<c r="A1" s="2" t="inlineStr"><is><t>مقاس s="42" > 3</t></is></c>)",
         R"(<c r="A1" t="inlineStr"><is><t>مقاس s="42" > 3</t></is></c>)"},
        {"other attributes ending in s are not styles",
         R"(<cols><col min="1" max="2" style="4" width="9"/></cols><c r="A1" ss="1"><v>1</v></c>)",
         R"(<cols><col min="1" max="2" style="4" width="9"/></cols><c r="A1" ss="1"><v>1</v></c>)"},
        {"A1:XFD1048576 becomes A1:IV15000", R"(<dimension ref="A1:XFD1048576"/>)",
         R"(<dimension ref="A1:IV15000"/>)"},
        {"a reference inside the limits stays", R"(<dimension ref="B2:IV15000"/>)",
         R"(<dimension ref="B2:IV15000"/>)"},
        {"one cell stays", R"(<dimension ref="B2"/>)", R"(<dimension ref="B2"/>)"},
        {"an unreadable end stays", R"(<dimension ref="A1:B"/>)", R"(<dimension ref="A1:B"/>)"},
        {"three parts stay", R"(<dimension ref="A1:B2:C3"/>)", R"(<dimension ref="A1:B2:C3"/>)"},
        {"an unreadable start counts as A1", R"(<dimension ref="x:ZZ20000"/>)",
         R"(<dimension ref="A1:IV15000"/>)"},
        {"letters upper-cased, blanks trimmed", "<dimension\n ref=\"a1: c5 \"/>",
         R"(<dimension ref="A1:C5"/>)"},
        {"the element keeps its name as written", R"(<DIMENSION REF="A1:AAA9"></DIMENSION>)",
         R"(<DIMENSION ref="A1:IV9"></DIMENSION>)"},
        {"a column past the int range is clamped", R"(<dimension ref="A1:ZZZZZZZZ9"/>)",
         R"(<dimension ref="A1:IV9"/>)"},
        {"a row past the int range is clamped", R"(<dimension ref="A1:A99999999999"/>)",
         R"(<dimension ref="A1:A15000"/>)"},
        {"a row of any length is clamped", R"(<dimension ref="A1:B000000000000000000000000012"/>)",
         R"(<dimension ref="A1:B12"/>)"},
        {"a long start is held at the largest row", R"(<dimension ref="B99999999999:C3"/>)",
         R"(<dimension ref="B2147483647:C3"/>)"},
        {"shared-string cell becomes an inline cell", R"(<c r="A1" t="s"><v>0</v></c>)",
         R"(<c r="A1" t="inlineStr"><is><t>أحمد</t></is></c>)"},
        {"a first-place type goes too", R"(<c t="s" r="A1"><v>0</v></c>)",
         R"(<c r="A1" t="inlineStr"><is><t>أحمد</t></is></c>)"},
        {"a type in capitals goes too", R"(<C R="A1" T="S"><V>0</V></C>)",
         R"(<c R="A1" t="inlineStr"><is><t>أحمد</t></is></c>)"},
        {"the empty formula stays inside the inline cell",
         R"(<c r="B3" t="s"> <f t="shared" si="0"/> <v>2</v></c>)",
         R"(<c r="B3" t="inlineStr"> <f t="shared" si="0"/> <is><t>  بين فراغين  </t></is></c>)"},
        {"an index past the end gives an empty text", R"(<c r="A1" t="s"><v>3</v></c>)",
         R"(<c r="A1" t="inlineStr"><is><t></t></is></c>)"},
        {"an index past the int range gives an empty text",
         R"(<c r="A1" t="s"><v>99999999999</v></c>)",
         R"(<c r="A1" t="inlineStr"><is><t></t></is></c>)"},
        {"escaping: apostrophes stay", R"(<c r="A1" t="s"><v>1</v></c>)",
         R"(<c r="A1" t="inlineStr"><is><t>a&amp;b&lt;c&gt;&quot;d'e</t></is></c>)"},
        {"line breaks around the value", "<c r=\"A1\" t=\"s\">\n  <v>0</v>\n</c>",
         "<c r=\"A1\" t=\"inlineStr\">\n  <is><t>أحمد</t></is></c>"},
        {"a self-closing cell stays and the next cell is its own",
         R"(<c r="A1" t="s"/><c r="B1" t="s"><v>0</v></c>)",
         R"(<c r="A1" t="s"/><c r="B1" t="inlineStr"><is><t>أحمد</t></is></c>)"},
        {"a number cell before is not taken in",
         R"(<c r="A1"><v>5</v></c><c r="B1" t="s"><v>0</v></c>)",
         R"(<c r="A1"><v>5</v></c><c r="B1" t="inlineStr"><is><t>أحمد</t></is></c>)"},
        {"a cell with formula text keeps its reference", R"(<c r="A1" t="s"><f>B1</f><v>0</v></c>)",
         R"(<c r="A1" t="s"><f>B1</f><v>0</v></c>)"},
        {"a type at the end of another attribute's name is no type",
         R"(<c r="A1" ext="s"><v>0</v></c>)", R"(<c r="A1" ext="s"><v>0</v></c>)"},
        {"every repair at once",
         R"(<dimension ref="A1:XFD3"/><row r="1" s="1"><c r="A1" s="4" t="s"><v>0</v></c></row>)",
         R"(<dimension ref="A1:IV3"/><row r="1"><c r="A1" t="inlineStr"><is><t>أحمد</t></is></c></row>)"},
    };
    // Each expected inline text is kShared at the cell's value, for example value 2 giving the
    // blank-padded entry.
    expectEachCase(cases, [](const QString& xml) { return sanitizeWorksheetXml(xml, kShared); });
}

// An empty list leaves the shared-string cell as it is, yet the row's style is still removed, so
// each repair works on its own.
TEST(WorksheetRepairTest, WithoutSharedStringsCellsKeepTheirReferences) {
    const QString xml = R"(<row r="1" s="2"><c r="A1" t="s"><v>0</v></c></row>)";
    EXPECT_EQ(sanitizeWorksheetXml(xml, {}), R"(<row r="1"><c r="A1" t="s"><v>0</v></c></row>)");
}

// An item's string joins its own t with the t of each run, in order, and skips t inside rPh.
// Blanks between elements are dropped but blanks inside a t are kept. References are decoded,
// CDATA is taken literally and element prefixes do not matter. A part that is not well formed
// yields an empty list, not the items read before the damage.
TEST(SharedStringsTest, ReadsOneTextPerItem) {
    const struct {
        const char* name;
        QString xml;
        QStringList items;
    } cases[] = {
        {"plain items", "<sst><si><t>أ</t></si><si><t>ب</t></si></sst>", {"أ", "ب"}},
        {"an empty item does not swallow the next",
         "<sst><si/><si><t>ب</t></si><si></si><si><t>ج</t></si></sst>",
         {"", "ب", "", "ج"}},
        {"phonetic runs are not joined",
         R"(<sst><si><t>漢字</t><rPh sb="0" eb="2"><t>かんじ</t></rPh><phoneticPr fontId="1"/></si></sst>)",
         {"漢字"}},
        {"character references are decoded",
         "<sst><si><t>&#1606;&#x0646;&amp;&lt;&gt;&quot;&apos;</t></si></sst>",
         {R"(نن&<>"')"}},
        {"the item's text and its runs are joined in order",
         R"(<sst><si><t>رب </t><r><rPr><b/></rPr><t>الأسرة</t></r><r><t xml:space="preserve"> )"
         R"(أحمد</t></r></si></sst>)",
         {"رب الأسرة أحمد"}},
        {"blanks between elements are no text",
         "<sst>\n <si>\n  <r>\n   <t>a</t>\n  </r>\n </si>\n</sst>",
         {"a"}},
        {"blanks inside a text are kept",
         "<sst><si><t xml:space=\"preserve\">  a  </t></si></sst>",
         {"  a  "}},
        {"prefixed names",
         R"(<x:sst xmlns:x="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
         R"(<x:si><x:t>أ</x:t></x:si><x:si><x:r><x:t>ب</x:t></x:r></x:si></x:sst>)",
         {"أ", "ب"}},
        {"character data sections", "<sst><si><t><![CDATA[<b>&]]></t></si></sst>", {"<b>&"}},
        {"an item without a text", "<sst><si><rPh><t>x</t></rPh></si></sst>", {""}},
        {"a damaged part gives no items", "<sst><si><t>a</t></si><si><t>b</sst>", {}},
        {"no items", R"(<?xml version="1.0"?><sst count="0"/>)", {}},
    };
    // Lists are compared whole, so a missing or extra empty item also fails.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseSharedStringsXml(c.xml), c.items);
    }
}

// The test expects the deep item's text and the item after it. This shows the reader handled
// 200000 levels of r and came back out to the right level.
TEST(SharedStringsTest, DeeplyNestedRunsAreReadWithoutRecursion) {
    const int depth = 200000;
    const QString xml = QStringLiteral("<sst><si>") + QStringLiteral("<r>").repeated(depth) +
                        QStringLiteral("<t>a</t>") + QStringLiteral("</r>").repeated(depth) +
                        QStringLiteral("</si><si><t>b</t></si></sst>");
    EXPECT_EQ(parseSharedStringsXml(xml), QStringList({"a", "b"}));
}

// Parts made to make a backtracking search take hours: each comes back in one pass.
TEST(CraftedPartTest, RepairsFinishOnPartsMadeToStallASearch) {
    // One shared text is enough, since none of these inputs holds a complete shared cell to
    // inline.
    const QStringList shared = {QStringLiteral("a")};
    const struct {
        const char* name;
        QString xml;
    } cases[] = {
        {"style attribute words in one long text", "<c r=\"A1\" t=\"inlineStr\"><is><t>" +
                                                       QString(" s=\"1\"").repeated(200000) +
                                                       "</t></is></c>"},
        {"cell starts without a tag end", QString("<c ").repeated(200000)},
        {"shared types without a tag end", QString("<c t=\"s\" ").repeated(100000)},
        {"a run of blanks", QString(" ").repeated(1000000)},
        {"blank runs before a style word", QString("  \t\n s=\"x").repeated(100000)},
        {"formula starts without a slash", QString("<c t=\"s\"><f").repeated(100000)},
        {"dimension starts without a quote", QString("<dimension ref=\"").repeated(100000)},
        {"blanks after a cell's start tag", "<c t=\"s\">" + QString(" ").repeated(1000000)},
    };
    // Every input should come back unchanged; what matters is that the call finishes on inputs of
    // this size.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(sanitizeWorksheetXml(c.xml, shared), c.xml);
    }
    // The styles routine is held to the same standard with numFmt entries outside any list, and
    // with numFmts starts that never close.
    EXPECT_EQ(sanitizeStylesXml(QString("<numFmt numFmtId=\"1\" ").repeated(100000)),
              QString("<numFmt numFmtId=\"1\" ").repeated(100000));
    EXPECT_EQ(sanitizeStylesXml(QString("<numFmts count=\"0\" ").repeated(100000)),
              QString("<numFmts count=\"0\" ").repeated(100000));
}

// The type sits after half a million blanks. The expected output shows it is still found and
// replaced, leaving two blanks before the new inline type.
TEST(CraftedPartTest, ALongRunOfBlanksBeforeTheAttributesStillInlines) {
    const QString xml = "<c" + QString(" ").repeated(500000) + "t=\"s\"><v>0</v></c>";
    EXPECT_EQ(sanitizeWorksheetXml(xml, {"a"}), "<c  t=\"inlineStr\"><is><t>a</t></is></c>");
}

}  // namespace
