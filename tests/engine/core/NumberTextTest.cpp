/*
 * Checks writing numbers as text and reading them back, under a culture with a decimal point and
 * one with a comma. The parsers return an empty optional for any text they refuse, so a bad number
 * cannot pass for zero.
 */
#include "engine/core/NumberText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(NumberText, ShortestText) {
    // Pins where exponent form begins: 0.0001 and the 15-digit number are written out, while
    // 0.00001 and 1e15 are not. The exponent has a sign and at least two digits, and minus zero
    // keeps its sign.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0, "0"},         {-0.0, "-0"},       {150000, "150000"},   {0.3, "0.3"},
        {9.7, "9.7"},     {0.0001, "0.0001"}, {0.00001, "1E-05"},   {123456789012345.0, "123456789012345"},
        {1e15, "1E+15"},  {1.5e20, "1.5E+20"}, {-2.5, "-2.5"},       {1.0 / 3, "0.3333333333333333"},
    };
    for (const auto& c : cases) EXPECT_EQ(NumberText::Shortest(c.value, NumberCulture::Invariant()), c.text) << c.value;
    EXPECT_EQ(NumberText::Shortest(0.25, NumberCulture::PortugueseBrazil()), "0,25");
    EXPECT_EQ(NumberText::Shortest(std::numeric_limits<double>::quiet_NaN(), NumberCulture::Invariant()), "NaN");
}

TEST(NumberText, ShortestTextReadsBackExactly) {
    const NumberCulture cultures[] = {NumberCulture::Invariant(), NumberCulture::PortugueseBrazil()};
    // The values include the largest double and the smallest one above zero, 5e-324. Equality is
    // exact: the shortest text must still pick out the same double.
    for (const auto& culture : cultures)
        for (double v : {0.1, 9.7, 1e-7, 123.456, 2147483647.0, 1.7976931348623157e308, 5e-324}) {
            auto back = NumberText::ParseDouble(NumberText::Shortest(v, culture), culture);
            ASSERT_TRUE(back) << v;
            EXPECT_EQ(*back, v);
        }
}

TEST(NumberText, ParseInt32IsStrict) {
    const auto& inv = NumberCulture::Invariant();
    EXPECT_EQ(NumberText::ParseInt32("20", inv), 20);
    EXPECT_EQ(NumberText::ParseInt32(" -7 ", inv), -7);
    EXPECT_EQ(NumberText::ParseInt32("+7", inv), 7);
    EXPECT_EQ(NumberText::ParseInt32("2147483647", inv), 2147483647);
    EXPECT_EQ(NumberText::ParseInt32("-2147483648", inv), std::numeric_limits<std::int32_t>::min());
    // Spaces around the number and a leading plus are allowed, but the whole text must be one
    // integer in range; 2147483648 is one past the maximum.
    for (const char* bad : {"", " ", "2147483648", "20.5", "1e3", "1,000", "12a", "--1", "0x10", "-"})
        EXPECT_FALSE(NumberText::ParseInt32(bad, inv)) << '"' << bad << '"';
}

TEST(NumberText, ParseRealsFollowTheCultureAndRefuseGroups) {
    const auto& inv = NumberCulture::Invariant();
    auto pt = NumberCulture::PortugueseBrazil();
    EXPECT_EQ(NumberText::ParseFloat("0.3", inv), 0.3f);
    EXPECT_EQ(NumberText::ParseFloat("0,3", pt), 0.3f);
    EXPECT_EQ(NumberText::ParseDouble("-1.5e3", inv), -1500.0);
    EXPECT_EQ(NumberText::ParseDouble(".5", inv), 0.5);
    // A point in a comma culture would be a group separator: refused, not read as 3.
    EXPECT_FALSE(NumberText::ParseFloat("0.3", pt));
    // "NaN" is refused even though Shortest writes it, so that value does not survive a round
    // trip.
    for (const char* bad : {"", "1,000.5", "1e", "e5", "NaN", "Infinity", "1e999", "1.2.3", "abc"})
        EXPECT_FALSE(NumberText::ParseDouble(bad, inv)) << '"' << bad << '"';
    // 1e39 fits a double, but the largest float is about 3.4e38, so the float parser must check
    // its own range.
    EXPECT_FALSE(NumberText::ParseFloat("1e39", inv));  // beyond float
}
