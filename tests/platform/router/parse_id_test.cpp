/*
 * Pins down vrouter::parseId and idParameter. parseId accepts only an optional minus sign followed
 * by ASCII decimal digits whose value fits in qint64, and returns std::nullopt for anything else.
 * idParameter reads a named path parameter through parseId and throws RouteError when it fails. A
 * parameterized suite runs one IdCase per input and names each run after its case, and a
 * round-trip test checks parseId against QString::number.
 */
#include "platform/router/parse_id.h"

#include <gmock/gmock.h>
#include <limits>

#include "platform/router/route_error.h"

namespace vrouter {
namespace {

// One input for the parameterized test. name labels the run, and expected is std::nullopt when the
// text must be refused.
struct IdCase {
    const char* name;
    QString text;
    std::optional<qint64> expected;
};

// Printing only the name keeps failure output and generated test names short instead of dumping
// the QString.
void PrintTo(const IdCase& c, std::ostream* os) {
    *os << c.name;
}

class ParseIdTest : public ::testing::TestWithParam<IdCase> {};

TEST_P(ParseIdTest, ReadsOnlyPlainDecimalIntegers) {
    // The text is streamed into the failure message so that a failing case shows its input.
    EXPECT_EQ(parseId(GetParam().text), GetParam().expected) << GetParam().text.toStdString();
}

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

// The cases cover both qint64 bounds and one past each, leading zeros that still fit, signs and
// whitespace, other number notations, and non-ASCII digits. Only the plain decimal forms are
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, ParseIdTest,
    ::testing::Values(IdCase{"Seven", QStringLiteral("7"), 7},
                      IdCase{"Zero", QStringLiteral("0"), 0},
                      IdCase{"LeadingZeros", QStringLiteral("007"), 7},
                      IdCase{"Negative", QStringLiteral("-12"), -12},
                      IdCase{"Max", QStringLiteral("9223372036854775807"), kMax},
                      IdCase{"Min", QStringLiteral("-9223372036854775808"), kMin},
                      IdCase{"MaxPlusOne", QStringLiteral("9223372036854775808"), std::nullopt},
                      IdCase{"MinMinusOne", QStringLiteral("-9223372036854775809"), std::nullopt},
                      IdCase{"TwentyDigits", QStringLiteral("99999999999999999999"), std::nullopt},
                      IdCase{"ManyLeadingZerosStillFit",
                             QStringLiteral("0000000000000000000000042"), 42},
                      IdCase{"Empty", QString(), std::nullopt},
                      IdCase{"OnlyMinus", QStringLiteral("-"), std::nullopt},
                      IdCase{"Plus", QStringLiteral("+7"), std::nullopt},
                      IdCase{"DoubleMinus", QStringLiteral("--7"), std::nullopt},
                      IdCase{"LeadingSpace", QStringLiteral(" 7"), std::nullopt},
                      IdCase{"TrailingSpace", QStringLiteral("7 "), std::nullopt},
                      IdCase{"TrailingNewline", QStringLiteral("7\n"), std::nullopt},
                      IdCase{"Letters", QStringLiteral("abc"), std::nullopt},
                      IdCase{"New", QStringLiteral("new"), std::nullopt},
                      IdCase{"Hex", QStringLiteral("0x1F"), std::nullopt},
                      IdCase{"Fraction", QStringLiteral("7.0"), std::nullopt},
                      IdCase{"Exponent", QStringLiteral("1e3"), std::nullopt},
                      IdCase{"Grouped", QStringLiteral("1,000"), std::nullopt},
                      IdCase{"ArabicIndic", QStringLiteral("\u0667"), std::nullopt},
                      IdCase{"ExtendedArabicIndic", QStringLiteral("\u06F7"), std::nullopt},
                      IdCase{"MixedWithArabicIndic", QStringLiteral("1\u0662"), std::nullopt},
                      IdCase{"FullwidthDigit", QStringLiteral("\uFF17"), std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ParseIdRoundTripTest, ReadsBackWhatQStringNumberWrites) {
    // These values sit at both ends of the range, around zero, and at 2^53 where double precision
    // runs out. Each one written by QString::number must read back unchanged.
    for (const qint64 value :
         {kMin, kMin + 1, qint64(-1), qint64(0), qint64(1), qint64(1) << 53, kMax - 1, kMax}) {
        EXPECT_EQ(parseId(QString::number(value)), value) << value;
    }
}

TEST(IdParameterTest, GivesTheIdOrThrowsARouteErrorNamingTheLocation) {
    RouteState state;
    state.location = QStringLiteral("/family/abc");
    state.pathParameters = {{QStringLiteral("id"), QStringLiteral("abc")},
                            {QStringLiteral("other"), QStringLiteral("12")}};
    // other holds 12, which parses. id holds abc, which parseId refuses, so idParameter throws a
    // RouteError whose message contains the location.
    EXPECT_EQ(idParameter(state, QStringLiteral("other")), 12);
    try {
        idParameter(state, QStringLiteral("id"));
        FAIL() << "no error";
    } catch (const RouteError& e) {
        EXPECT_THAT(e.message().toStdString(), ::testing::HasSubstr("/family/abc"));
    }
    // A parameter absent from pathParameters also throws RouteError.
    EXPECT_THROW(idParameter(state, QStringLiteral("missing")), RouteError);
}

}  // namespace
}  // namespace vrouter
