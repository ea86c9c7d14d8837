/*
 * Tests vrouter::RouteTable, which is built from path patterns whose segments are literals or
 * :name parameters. match tries the patterns in order and returns the first whose segments all fit
 * the location, with the route index, pattern, decoded parameters and original location.
 * parseLocation splits a location into a path and decoded query parameters without matching. One
 * parameterized suite covers matching and another covers query parsing. The last tests check that
 * malformed patterns are refused and that the earlier of two same-shaped patterns wins.
 */
#include "platform/router/route_table.h"

#include <gmock/gmock.h>
#include <stdexcept>

namespace vrouter {
namespace {

using Params = QMap<QString, QString>;

// Order matters here: /family/new comes before /family/:id so that the literal wins for new, and
// index 7 is a same-shaped pattern that the earlier one shadows.
const QStringList kPatterns = {
    QStringLiteral("/"),                 // 0
    QStringLiteral("/main"),             // 1
    QStringLiteral("/main/:tab"),        // 2
    QStringLiteral("/family/new"),       // 3
    QStringLiteral("/family/:id"),       // 4
    QStringLiteral("/family/:id/edit"),  // 5
    QStringLiteral("/a/:x/b/:y"),        // 6
    QStringLiteral("/family/:other"),    // 7: never reached, 4 matches first
};

// One location to match, together with the expected route index and decoded path parameters.
struct MatchCase {
    const char* name;
    QString location;
    qsizetype routeIndex;  // -1: no match
    Params pathParameters;
};

void PrintTo(const MatchCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteTableMatchTest : public ::testing::TestWithParam<MatchCase> {};

TEST_P(RouteTableMatchTest, MatchesInOrderAgainstTheWholePath) {
    const RouteTable table(kPatterns);
    const MatchCase& c = GetParam();
    const std::optional<RouteMatch> match = table.match(c.location);
    // For an expected miss, the message names the pattern that matched by mistake. gtest evaluates
    // it only when the expectation fails, that is, when match holds a value.
    if (c.routeIndex < 0) {
        EXPECT_FALSE(match.has_value()) << "matched " << match->state.pattern.toStdString();
        return;
    }
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->routeIndex, c.routeIndex);
    EXPECT_EQ(match->state.pattern, kPatterns.at(c.routeIndex));
    EXPECT_EQ(match->state.pathParameters, c.pathParameters);
    // location is kept as given, including any query or fragment, even though only the path was
    // matched.
    EXPECT_EQ(match->state.location, c.location);
}

// A trailing slash is ignored, and the query and fragment are cut off before matching. Segments
// are percent-decoded after splitting, so an encoded slash stays inside one parameter, and plus
// stays literal in paths. Empty segments, relative paths, prefixes and different letter case do
// not match.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTableMatchTest,
    ::testing::Values(
        MatchCase{"Root", QStringLiteral("/"), 0, {}},
        MatchCase{"Literal", QStringLiteral("/main"), 1, {}},
        MatchCase{"TrailingSlashIgnored", QStringLiteral("/main/"), 1, {}},
        MatchCase{"Parameter", QStringLiteral("/main/aid"), 2, {{"tab", "aid"}}},
        MatchCase{"LiteralBeforeParameter", QStringLiteral("/family/new"), 3, {}},
        MatchCase{"Id", QStringLiteral("/family/7"), 4, {{"id", "7"}}},
        MatchCase{"IdIsAnyText", QStringLiteral("/family/abc"), 4, {{"id", "abc"}}},
        MatchCase{"Edit", QStringLiteral("/family/7/edit"), 5, {{"id", "7"}}},
        MatchCase{"NewEditIsAnId", QStringLiteral("/family/new/edit"), 5, {{"id", "new"}}},
        MatchCase{"TwoParameters", QStringLiteral("/a/1/b/2"), 6, {{"x", "1"}, {"y", "2"}}},
        MatchCase{
            "QueryIgnoredForMatching", QStringLiteral("/main/home?x=1"), 2, {{"tab", "home"}}},
        MatchCase{"FragmentIgnored", QStringLiteral("/family/7#top"), 4, {{"id", "7"}}},
        MatchCase{"ParameterDecoded", QStringLiteral("/main/a%20b%2Fc"), 2, {{"tab", "a b/c"}}},
        MatchCase{"ArabicParameter", QStringLiteral("/main/%D8%A3"), 2, {{"tab", "\u0623"}}},
        MatchCase{"LiteralDecoded", QStringLiteral("/ma%69n"), 1, {}},
        MatchCase{"PlusStaysInPath", QStringLiteral("/main/a+b"), 2, {{"tab", "a+b"}}},
        MatchCase{"TooShort", QStringLiteral("/family"), -1, {}},
        MatchCase{"TooLong", QStringLiteral("/family/7/edit/x"), -1, {}},
        MatchCase{"Prefix", QStringLiteral("/mainx"), -1, {}},
        MatchCase{"CaseMatters", QStringLiteral("/Main"), -1, {}},
        MatchCase{"EmptyParameter", QStringLiteral("/family//edit"), -1, {}},
        MatchCase{"Relative", QStringLiteral("main"), -1, {}},
        MatchCase{"Empty", QString(), -1, {}},
        MatchCase{"OnlyQuery", QStringLiteral("?a=1"), -1, {}},
        MatchCase{"NoSuchPage", QStringLiteral("/no-such-page"), -1, {}}),
    [](const auto& info) { return std::string(info.param.name); });

struct QueryCase {
    const char* name;
    QString location;
    QString path;
    Params query;
};

void PrintTo(const QueryCase& c, std::ostream* os) {
    *os << c.name;
}

class RouteTableQueryTest : public ::testing::TestWithParam<QueryCase> {};

// parseLocation leaves pattern and pathParameters empty; it only splits and decodes.
TEST_P(RouteTableQueryTest, SplitsPathAndDecodedQuery) {
    const RouteState state = RouteTable::parseLocation(GetParam().location);
    EXPECT_EQ(state.location, GetParam().location);
    EXPECT_EQ(state.path, GetParam().path);
    EXPECT_EQ(state.queryParameters, GetParam().query);
    EXPECT_TRUE(state.pattern.isEmpty());
    EXPECT_TRUE(state.pathParameters.isEmpty());
}

// A key without = gets an empty value, only the first = splits a pair, the last of repeated keys
// wins, and empty pairs are skipped. Plus means space in queries, unlike in paths, and the
// fragment is dropped. The path keeps its percent-encoding and loses a trailing slash unless it is
// the root.
INSTANTIATE_TEST_SUITE_P(
    Cases, RouteTableQueryTest,
    ::testing::Values(
        QueryCase{"None", QStringLiteral("/onboarding"), QStringLiteral("/onboarding"), {}},
        QueryCase{"One",
                  QStringLiteral("/onboarding?replay=1"),
                  QStringLiteral("/onboarding"),
                  {{"replay", "1"}}},
        QueryCase{
            "Two", QStringLiteral("/x?a=b&c=d"), QStringLiteral("/x"), {{"a", "b"}, {"c", "d"}}},
        QueryCase{"NoValue", QStringLiteral("/x?flag"), QStringLiteral("/x"), {{"flag", ""}}},
        QueryCase{"EmptyValue", QStringLiteral("/x?a="), QStringLiteral("/x"), {{"a", ""}}},
        QueryCase{
            "ValueWithEquals", QStringLiteral("/x?a=b=c"), QStringLiteral("/x"), {{"a", "b=c"}}},
        QueryCase{
            "LastRepeatWins", QStringLiteral("/x?a=1&a=2"), QStringLiteral("/x"), {{"a", "2"}}},
        QueryCase{
            "EmptyPairsSkipped", QStringLiteral("/x?&a=1&&"), QStringLiteral("/x"), {{"a", "1"}}},
        QueryCase{"PercentDecoded",
                  QStringLiteral("/x?q=%D9%85%D8%AE&k%20=%26"),
                  QStringLiteral("/x"),
                  {{"q", "\u0645\u062E"}, {"k ", "&"}}},
        QueryCase{
            "PlusIsSpace", QStringLiteral("/x?q=a+b%2Bc"), QStringLiteral("/x"), {{"q", "a b+c"}}},
        QueryCase{
            "FragmentDropped", QStringLiteral("/x?a=1#b=2"), QStringLiteral("/x"), {{"a", "1"}}},
        QueryCase{"TrailingSlashBeforeQuery",
                  QStringLiteral("/main/?a=1"),
                  QStringLiteral("/main"),
                  {{"a", "1"}}},
        QueryCase{"RootStays", QStringLiteral("/?a=1"), QStringLiteral("/"), {{"a", "1"}}},
        QueryCase{"EncodedPathKept", QStringLiteral("/a%20b"), QStringLiteral("/a%20b"), {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RouteTableTest, RefusesMalformedPatterns) {
    // Each of these is refused with std::invalid_argument: a relative or empty pattern, a trailing
    // slash, an empty segment, a parameter without a name, and a repeated parameter name.
    for (const QString& bad :
         {QStringLiteral("main"), QString(), QStringLiteral("/main/"), QStringLiteral("/a//b"),
          QStringLiteral("/a/:"), QStringLiteral("/a/:x/:x")}) {
        EXPECT_THROW(RouteTable({bad}), std::invalid_argument) << bad.toStdString();
    }
}

TEST(RouteTableTest, TheFirstOfTwoEqualPatternsWins) {
    // Both patterns have the same shape, so match returns index 0, and the parameter takes the
    // first pattern's name a.
    const RouteTable table({QStringLiteral("/x/:a"), QStringLiteral("/x/:b")});
    const auto match = table.match(QStringLiteral("/x/1"));
    ASSERT_TRUE(match.has_value());
    EXPECT_EQ(match->routeIndex, 0);
    EXPECT_EQ(match->state.pathParameters, Params({{"a", "1"}}));
}

}  // namespace
}  // namespace vrouter
