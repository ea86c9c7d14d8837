/*
 * Tests the age helpers. ageBetween splits the span from a birth date to a reference day into
 * whole years, months and days. ageLine formats that span as one Arabic line. ageLineFromText
 * first parses a date or date-time string and compares it with a given moment. Invalid input, or a
 * birth after the reference, gives no value, which both text helpers show as an empty string.
 */
#include "src/core/utils/age_text.h"

#include <gtest/gtest.h>

namespace {

struct AgeCase {
    const char* birth;
    const char* today;
    int years;
    int months;
    int days;
};

class AgeBetween : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgeBetween, CountsWholeYearsMonthsAndDays) {
    const AgeCase& c = GetParam();
    const auto age = ageBetween(QDate::fromString(QString::fromLatin1(c.birth), Qt::ISODate),
                                QDate::fromString(QString::fromLatin1(c.today), Qt::ISODate));
    ASSERT_TRUE(age.has_value());
    EXPECT_EQ(*age, (AgeParts{c.years, c.months, c.days}));
}

// Days that go negative borrow the length of the month before today's month. Example, 2000-02-29
// to 2001-02-28: 1 year, 0 months, -1 day. Borrowing January's 31 gives 30 days and -1 month, and
// borrowing a year then gives 0 years and 11 months.
INSTANTIATE_TEST_SUITE_P(
    Dates, AgeBetween,
    ::testing::Values(AgeCase{"2024-06-15", "2024-06-15", 0, 0, 0},
                      AgeCase{"2001-05-03", "2024-06-15", 23, 1, 12},
                      AgeCase{"2001-05-20", "2024-06-15", 23, 0, 26},  // one borrow (May: 31)
                      AgeCase{"2001-07-20", "2024-06-15", 22, 10, 26},
                      AgeCase{"2023-03-01", "2024-02-29", 0, 11, 28},
                      // One borrow of February leaves -2 days; the second borrows January.
                      AgeCase{"2023-01-31", "2023-03-01", 0, 0, 29},
                      AgeCase{"2024-01-31", "2024-03-01", 0, 0, 30},  // leap February: 29
                      AgeCase{"2020-01-30", "2023-03-01", 3, 0, 30},
                      AgeCase{"2000-02-29", "2001-02-28", 0, 11, 30},
                      AgeCase{"2022-12-31", "2023-01-01", 0, 0, 1},
                      AgeCase{"1900-01-01", "2024-12-31", 124, 11, 30}));

// A birth one day after today, or either date invalid, yields no value instead of a negative age.
TEST(AgeBetween, NoAgeForALaterOrInvalidBirthDate) {
    EXPECT_FALSE(ageBetween(QDate(2024, 6, 16), QDate(2024, 6, 15)).has_value());
    EXPECT_FALSE(ageBetween(QDate(), QDate(2024, 6, 15)).has_value());
    EXPECT_FALSE(ageBetween(QDate(2024, 6, 1), QDate()).has_value());
}

TEST(AgeLine, ReadsYearsMonthsDays) {
    EXPECT_EQ(ageLine(QDate(2023, 1, 31), QDate(2023, 3, 1)),
              QStringLiteral("العمر: 0 سنة، 0 شهر، 29 يوم"));
    EXPECT_EQ(ageLine(QDate(2001, 5, 3), QDate(2024, 6, 15)),
              QStringLiteral("العمر: 23 سنة، 1 شهر، 12 يوم"));
    // An empty string stands for the cases where ageBetween gives nothing.
    EXPECT_EQ(ageLine(QDate(2024, 6, 16), QDate(2024, 6, 15)), QString());
}

struct TextCase {
    const char* text;
    const char* line;  // empty: no age line
};

class AgeLineFromText : public ::testing::TestWithParam<TextCase> {};

TEST_P(AgeLineFromText, ReadsIsoDatesOnly) {
    // The moment is fixed at 10:30 so that times on the same day can fall before or after it.
    const QDateTime now(QDate(2024, 6, 15), QTime(10, 30));
    EXPECT_EQ(ageLineFromText(QString::fromUtf8(GetParam().text), now),
              QString::fromUtf8(GetParam().line));
}

// Surrounding white space is trimmed. A date-time joined by T or by one space, with seconds,
// milliseconds or Z, is accepted. A same-day time after 10:30 counts as a future birth. Slashes, a
// day-first order, unpadded parts, an impossible day or hour, trailing text and a second line are
// all rejected.
INSTANTIATE_TEST_SUITE_P(
    Texts, AgeLineFromText,
    ::testing::Values(TextCase{"2001-05-03", "العمر: 23 سنة، 1 شهر، 12 يوم"},
                      TextCase{"  2001-05-03 \n", "العمر: 23 سنة، 1 شهر، 12 يوم"},
                      TextCase{"2001-05-03T08:00:00", "العمر: 23 سنة، 1 شهر، 12 يوم"},
                      TextCase{"2001-05-03 08:00", "العمر: 23 سنة، 1 شهر، 12 يوم"},
                      TextCase{"2001-05-03T08:00:00.250Z", "العمر: 23 سنة، 1 شهر، 12 يوم"},
                      TextCase{"2024-06-15", "العمر: 0 سنة، 0 شهر، 0 يوم"},
                      TextCase{"2024-06-15T09:00", "العمر: 0 سنة، 0 شهر، 0 يوم"},
                      TextCase{"2024-06-15T11:00", ""},  // later today
                      TextCase{"2024-06-16", ""}, TextCase{"", ""}, TextCase{"   ", ""},
                      TextCase{"2001/05/03", ""}, TextCase{"03-05-2001", ""},
                      TextCase{"2001-02-30", ""}, TextCase{"2001-5-3", ""},
                      TextCase{"2001-05-03T25:00", ""}, TextCase{"2001-05-03x", ""},
                      TextCase{"2001-05-03\n2001", ""}, TextCase{"abc", ""}));

}  // namespace
