#include <gtest/gtest.h>

#include <cmath>

#include "src/features/aid_distribution/application/aid_fees.h"

namespace {

TEST(AidPaidFeesLine, WholeAgorotInTheShortestFormWithAFraction) {
    const struct {
        qint64 paid;
        double fee;
        const char* line;
    } cases[] = {
        {3, 10.5, "إجمالي الرسوم المدفوعة: 31.5 شيكل"},
        {3, 10, "إجمالي الرسوم المدفوعة: 30.0 شيكل"},
        {3, 0.1, "إجمالي الرسوم المدفوعة: 0.3 شيكل"},
        {7, 0.7, "إجمالي الرسوم المدفوعة: 4.9 شيكل"},
        {3, 0.333, "إجمالي الرسوم المدفوعة: 1.0 شيكل"},
        {0, 12.5, "إجمالي الرسوم المدفوعة: 0.0 شيكل"},
        {100000, 10, "إجمالي الرسوم المدفوعة: 1000000.0 شيكل"},
        {20000, 12.35, "إجمالي الرسوم المدفوعة: 247000.0 شيكل"},
        {3, 1.25, "إجمالي الرسوم المدفوعة: 3.75 شيكل"},
    };
    AidType fee;
    fee.hasFee = true;
    for (const auto& c : cases) {
        fee.feeAmount = c.fee;
        EXPECT_EQ(paidFeesLine(fee, c.paid), QString::fromUtf8(c.line)) << c.paid << " x " << c.fee;
    }
    AidType free;
    free.feeAmount = 10.5;
    EXPECT_EQ(paidFeesLine(free, 3), QStringLiteral("إجمالي الرسوم المدفوعة: —"));
    EXPECT_EQ(paidFeesLine(std::nullopt, 3), QStringLiteral("إجمالي الرسوم المدفوعة: —"));
}

TEST(AidFeeParse, CLocaleFiniteAndNotNegative) {
    const struct {
        const char* text;
        std::optional<double> value;
    } cases[] = {
        {"10", 10.0},
        {"10.5", 10.5},
        {"0", 0.0},
        {"-0", 0.0},
        {".5", 0.5},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"-1", std::nullopt},
        {"10,5", std::nullopt},
        {"1,000", std::nullopt},
        {"abc", std::nullopt},
        {"1e999", std::nullopt},
        {"10.5\n", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(parseFee(QString::fromUtf8(c.text)), c.value) << c.text;
    }
    EXPECT_FALSE(std::signbit(*parseFee(QStringLiteral("-0"))));
}

}  // namespace
