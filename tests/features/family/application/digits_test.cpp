/*
 * Table-driven checks of three digit helpers. toAsciiDigits must fold both the Arabic-Indic and
 * the Extended Arabic-Indic digit ranges to ASCII and leave every other character, whitespace
 * included, where it is. normalizeDigits must fold the same way and also trim both ends.
 * withMobileLeadingZero must restore a leading zero to nine ASCII digits that begin with 5 and
 * return any other input unchanged.
 */
#include <gtest/gtest.h>

#include "src/core/utils/digits.h"

namespace {

struct FoldCase {
    const char* input;
    const char* folded;      // toAsciiDigits
    const char* normalized;  // normalizeDigits
};

// gtest finds this overload by argument-dependent lookup, so a failing parameterised case is
// reported by its quoted input rather than by the struct's bytes.
void PrintTo(const FoldCase& c, std::ostream* os) {
    *os << '"' << c.input << '"';
}

const FoldCase kCases[] = {
    {"", "", ""},
    {"123456789", "123456789", "123456789"},
    {"١٢٣٤٥٦٧٨٩", "123456789", "123456789"},
    {"۰۱۲۳۴۵۶۷۸۹", "0123456789", "0123456789"},
    {"٠١٢۳۴۵abc", "012345abc", "012345abc"},
    {"  ١٢٣ \t", "  123 \t", "123"},
    {"\n٩\n", "\n9\n", "9"},
    // Neighbours of the two ranges stay as they are.
    {"٪۟۞ߐ", "٪۟۞ߐ", "٪۟۞ߐ"},
    {"+٩٧٠ ٥٩٩", "+970 599", "+970 599"},
};

// Each FoldCase runs once through both helpers, which shows side by side that only normalizeDigits
// trims.
class DigitFolding : public ::testing::TestWithParam<FoldCase> {};

}  // namespace

TEST_P(DigitFolding, FoldsBothArabicDigitRangesAndOnlyNormalizeTrims) {
    const FoldCase& c = GetParam();
    EXPECT_EQ(toAsciiDigits(QString::fromUtf8(c.input)), QString::fromUtf8(c.folded));
    EXPECT_EQ(normalizeDigits(QString::fromUtf8(c.input)), QString::fromUtf8(c.normalized));
}

INSTANTIATE_TEST_SUITE_P(Cases, DigitFolding, ::testing::ValuesIn(kCases));

// Nine digits beginning with 5 gain a zero, for example 599123456 becomes 0599123456. Ten digits,
// eight digits, a leading 4, Arabic-Indic digits, an inner space, a leading space and the empty
// string all come back as given.
TEST(MobileLeadingZero, OnlyNineAsciiDigitsBeginningWithFiveGetTheirZeroBack) {
    const std::pair<const char*, const char*> cases[] = {
        {"599123456", "0599123456"}, {"0599123456", "0599123456"}, {"5991234567", "5991234567"},
        {"59912345", "59912345"},    {"499123456", "499123456"},   {"٥٩٩١٢٣٤٥٦", "٥٩٩١٢٣٤٥٦"},
        {"5991 2345", "5991 2345"},  {" 59912345", " 59912345"},   {"", ""},
    };
    for (const auto& [given, stored] : cases) {
        EXPECT_EQ(withMobileLeadingZero(QString::fromUtf8(given)), QString::fromUtf8(stored))
            << given;
    }
}
