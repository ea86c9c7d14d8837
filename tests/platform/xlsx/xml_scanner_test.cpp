#include "platform/xlsx/xml_scanner.h"

#include <gtest/gtest.h>

#include "platform/xlsx/utf8_text.h"
#include "platform/xlsx/xlsx_reader.h"
#include "tests/support/failures.h"

namespace {

using vxlsx::XmlScanner;
using Token = XmlScanner::Token;

// The tokens as one line: "<name r=value>" for a start (the attribute r when there is one),
// "</name>", and decoded text in brackets.
QString trace(const QByteArray& xml) {
    XmlScanner scanner(xml, QStringLiteral("part.xml"));
    QString out;
    for (Token token = scanner.next(); token != Token::End; token = scanner.next()) {
        const QString name = QString::fromUtf8(scanner.localName());
        switch (token) {
            case Token::StartElement: {
                bool found = false;
                const QByteArrayView r = scanner.attribute("r", &found);
                out += QLatin1Char('<') + name;
                if (found) {
                    QByteArray value;
                    scanner.appendDecoded(r, value);
                    out += QStringLiteral(" r=") + QString::fromUtf8(value);
                }
                out += QStringLiteral("@%1>").arg(scanner.depth());
                break;
            }
            case Token::EndElement: out += QStringLiteral("</") + name + QLatin1Char('>'); break;
            case Token::Text: {
                QByteArray text;
                scanner.appendText(text);
                out += QLatin1Char('[') + QString::fromUtf8(text) + QLatin1Char(']');
                break;
            }
            case Token::End: break;
        }
    }
    return out;
}

struct Good {
    const char* what;
    QByteArray xml;
    QString tokens;
};

void PrintTo(const Good& c, std::ostream* out) { *out << c.what; }

class XmlScannerReads : public ::testing::TestWithParam<Good> {};

TEST_P(XmlScannerReads, Tokens) { EXPECT_EQ(trace(GetParam().xml), GetParam().tokens); }

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlScannerReads,
    ::testing::Values(
        Good{"prolog_and_empty_element", "\xEF\xBB\xBF<?xml version=\"1.0\"?>\n<!-- c --><a/>\n", "<a@1></a>"},
        Good{"prefixed_names", "<x:a xmlns:x=\"u\"><x:b r='B2'>t</x:b></x:a>", "<a@1><b r=B2@2>[t]</b></a>"},
        Good{"prefixed_attribute_is_not_plain", "<a x:r=\"1\"/>", "<a@1></a>"},
        Good{"entities", "<a r=\"&#65;1\">&lt;&gt;&amp;&quot;&apos;&#1606;&#x635;</a>",
             QStringLiteral("<a r=A1@1>[<>&\"'نص]</a>")},
        Good{"cdata_and_comment_split_text", "<a>x<!-- no --><![CDATA[<&>]]>y</a>", "<a@1>[x][<&>][y]</a>"},
        Good{"line_ends", "<a>1\r\n2\r3</a>", "<a@1>[1\n2\n3]</a>"},
        Good{"whitespace_is_text_inside", "<a> <b/> </a>", "<a@1>[ ]<b@2></b>[ ]</a>"},
        Good{"spaces_in_tags", "<a  r = \"1\" ><b\n/></a >", "<a r=1@1><b@2></b></a>"},
        Good{"arabic_text", QStringLiteral("<t>رب الأسرة</t>").toUtf8(), QStringLiteral("<t@1>[رب الأسرة]</t>")}),
    [](const auto& info) { return std::string(info.param.what); });

struct Bad {
    const char* what;
    QByteArray xml;
    const char* reason;
};

void PrintTo(const Bad& c, std::ostream* out) { *out << c.what; }

class XmlScannerRefuses : public ::testing::TestWithParam<Bad> {};

TEST_P(XmlScannerRefuses, Malformed) {
    const QString failure = testsupport::failureOf([&] { trace(GetParam().xml); });
    EXPECT_TRUE(failure.startsWith(QStringLiteral("XLSX: malformed XML in part.xml at line "))) << failure.toStdString();
    EXPECT_TRUE(failure.endsWith(QString::fromLatin1(GetParam().reason))) << failure.toStdString();
    EXPECT_THROW(trace(GetParam().xml), vxlsx::XlsxFormatError);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XmlScannerRefuses,
    ::testing::Values(Bad{"empty", "", "no root element"}, Bad{"only_prolog", "<?xml version=\"1.0\"?>", "no root element"},
                      Bad{"unclosed", "<a><b></b>", "unexpected end of the document"},
                      Bad{"mismatched", "<a><b></a></b>", "end tag does not match the open element"},
                      Bad{"stray_end", "<a/></a>", "end tag does not match the open element"},
                      Bad{"second_root", "<a/><b/>", "a second root element"},
                      Bad{"text_outside", "<a/>x", "text outside the root element"},
                      Bad{"dtd", "<!DOCTYPE a><a/>", "DTD not allowed"},
                      Bad{"unknown_entity", "<a>&nbsp;</a>", "undeclared entity or bad character reference"},
                      Bad{"bare_ampersand", "<a>a & b</a>", "undeclared entity or bad character reference"},
                      Bad{"nul_reference", "<a>&#0;</a>", "undeclared entity or bad character reference"},
                      Bad{"surrogate_reference", "<a>&#xD800;</a>", "undeclared entity or bad character reference"},
                      Bad{"huge_reference", "<a>&#99999999999;</a>", "undeclared entity or bad character reference"},
                      Bad{"entity_in_attribute", "<a r=\"&x;\"/>", "undeclared entity or bad character reference"},
                      Bad{"control_character", QByteArray("<a>\x01</a>"), "invalid character"},
                      Bad{"nul_byte", QByteArray("<a>\0</a>", 8), "invalid character"},
                      Bad{"noncharacter", QByteArray("<a>\xEF\xBF\xBE</a>"), "invalid character"},
                      Bad{"unquoted_attribute", "<a r=1/>", "expected a quoted attribute value"},
                      Bad{"unterminated_attribute", "<a r=\"1/>", "unterminated attribute value"},
                      Bad{"lt_in_attribute", "<a r=\"<\"/>", "< in an attribute value"},
                      Bad{"duplicate_attribute", "<a r=\"1\" r=\"2\"/>", "duplicate attribute"},
                      Bad{"attributes_without_space", "<a r=\"1\"t=\"2\"/>", "expected a space before an attribute"},
                      Bad{"missing_equals", "<a r \"1\"/>", "expected = after an attribute name"},
                      Bad{"unterminated_comment", "<a><!-- </a>", "unterminated comment"},
                      Bad{"unterminated_cdata", "<a><![CDATA[x</a>", "unterminated CDATA section"},
                      Bad{"unterminated_pi", "<a><?pi </a>", "unterminated processing instruction"},
                      Bad{"unknown_markup", "<a><!ELEMENT a></a>", "unknown markup"},
                      Bad{"empty_name", "<a>< b/></a>", "expected a name"},
                      Bad{"cut_tag", "<a", "unexpected end of the document"},
                      Bad{"lone_lt", "<a><", "unexpected end of the document"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST(XmlScanner, NestingIsCapped) {
    EXPECT_NO_THROW(trace(QByteArray("<a>").repeated(1024) + QByteArray("</a>").repeated(1024)));
    EXPECT_TRUE(testsupport::failureOf([] { trace(QByteArray("<a>").repeated(1025) + QByteArray("</a>").repeated(1025)); })
                    .endsWith(QStringLiteral("elements nested too deep")));
}

TEST(XmlScanner, ReportsLineAndColumn) {
    EXPECT_EQ(testsupport::failureOf([] { trace("<a>\n  <b>\n</a>"); }).toStdString(),
              "XLSX: malformed XML in part.xml at line 3, column 1: end tag does not match the open element");
    EXPECT_EQ(testsupport::failureOf([] { trace("<a>\n x &y; </a>"); }).toStdString(),
              "XLSX: malformed XML in part.xml at line 2, column 4: undeclared entity or bad character reference");
}

TEST(XmlScanner, BytesThatAreNotUtf8AreAnEncodingFailure) {
    for (const QByteArray& xml : {QByteArray("<a>caf\xE9</a>"), QByteArray("<a>\xED\xA0\x80</a>"), QByteArray("<a>\xC0\xAF</a>"),
                                  QByteArray("<a>\xF4\x90\x80\x80</a>"), QByteArray("<a>\xE2\x82")}) {
        EXPECT_EQ(testsupport::failureOf([&] { trace(xml); }), QStringLiteral("XML: invalid UTF-8 in part.xml"));
        EXPECT_THROW(trace(xml), vxlsx::XmlEncodingError);
    }
}

TEST(XmlScanner, SkipElementEndsOnItsEnd) {
    const QByteArray xml("<a><b><c>x</c><b/></b><d/></a>");
    XmlScanner scanner(xml, QStringLiteral("part.xml"));
    ASSERT_EQ(scanner.next(), Token::StartElement);  // a
    ASSERT_EQ(scanner.next(), Token::StartElement);  // b
    scanner.skipElement();
    EXPECT_EQ(scanner.localName(), QByteArrayView("b"));
    EXPECT_EQ(scanner.depth(), 1);
    ASSERT_EQ(scanner.next(), Token::StartElement);
    EXPECT_EQ(scanner.localName(), QByteArrayView("d"));
    scanner.skipElement();  // an empty element
    EXPECT_EQ(scanner.next(), Token::EndElement);
    EXPECT_EQ(scanner.next(), Token::End);
}

}  // namespace
