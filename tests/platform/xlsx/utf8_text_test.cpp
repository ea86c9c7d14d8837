/*
 * Tests decodeUtf8Strict. Valid bytes decode to text with a leading byte order mark removed, and
 * empty input gives an empty string. Each malformed sequence makes it fail with a message naming
 * the entry passed as the second argument. The parameterized suite feeds six labeled malformed
 * inputs and builds each test name from its label.
 */
#include "platform/xlsx/utf8_text.h"

#include <gtest/gtest.h>

#include "tests/support/failures.h"

namespace {

using vxlsx::decodeUtf8Strict;

TEST(DecodeUtf8Strict, DecodesTextAndDropsALeadingByteOrderMark) {
    EXPECT_EQ(decodeUtf8Strict(QByteArray("\xEF\xBB\xBF<a>\xD9\x86</a>"), QStringLiteral("x.xml")),
              QStringLiteral("<a>\u0646</a>"));
    EXPECT_EQ(decodeUtf8Strict(QByteArray(), QStringLiteral("x.xml")), QString());
}

struct BadUtf8 {
    const char* what;
    QByteArray bytes;
};

class DecodeUtf8StrictRefuses : public ::testing::TestWithParam<BadUtf8> {};

// failureOf runs the call and returns the text of what it threw. Every case expects the same text,
// so the message carries the entry name and not the offending bytes.
TEST_P(DecodeUtf8StrictRefuses, NamingTheEntry) {
    EXPECT_EQ(testsupport::failureOf([&] {
                  decodeUtf8Strict(GetParam().bytes, QStringLiteral("xl/sharedStrings.xml"));
              }),
              QStringLiteral("XML: invalid UTF-8 in xl/sharedStrings.xml"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeUtf8StrictRefuses,
    ::testing::Values(BadUtf8{"lone continuation byte", QByteArray("a\x80z")},
                      BadUtf8{"Latin-1 byte", QByteArray("caf\xE9")},
                      BadUtf8{"sequence cut at the end", QByteArray("ab\xD9")},
                      BadUtf8{"overlong slash", QByteArray("\xC0\xAF")},
                      BadUtf8{"encoded surrogate", QByteArray("\xED\xA0\x80")},
                      BadUtf8{"above U+10FFFF", QByteArray("\xF4\x90\x80\x80")}),
    [](const auto& info) {
        // Test names may hold only letters, digits and underscores, so every other character
        // becomes '_'; for example, "Latin-1 byte" gives "Latin_1_byte".
        std::string name = info.param.what;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        }
        return name;
    });

}  // namespace
