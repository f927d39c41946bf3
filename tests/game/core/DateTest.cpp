/*
 * Checks the game's calendar value to the second, from its text form through arithmetic to Unix
 * time. Most cases enter through Parse and are compared through Format, so those two carry the
 * rest: a fault in either shows up in several tests at once. Results beyond the first or last date
 * are expected to stop at that end.
 */
#include "game/core/Date.h"

#include <gtest/gtest.h>

TEST(Date, MinimumIsDefaultAndFormats) {
    EXPECT_EQ(Date(), Date::Min());
    EXPECT_TRUE(Date::Min().IsMin());
    EXPECT_EQ(Date::Min().Format(), "01/01/0001 00:00:00");
    EXPECT_EQ(Date::Max().Format(), "31/12/9999 23:59:59");
}

TEST(Date, ParseAndFormatRoundTripToTheSecond) {
    for (const char* text : {"17/12/2026 15:48:39", "29/02/2024 00:00:00", "01/01/1001 00:00:00", "31/12/9999 23:59:59"}) {
        auto d = Date::Parse(text);
        ASSERT_TRUE(d) << text;
        EXPECT_EQ(d->Format(), text);
        // Comparing the values as well as the text would catch a difference that Format does not
        // print.
        EXPECT_EQ(Date::Parse(d->Format()), d);
    }
    auto d = *Date::Parse("17/12/2026 15:48:39");
    EXPECT_EQ(d.Year(), 2026);
    EXPECT_EQ(d.Month(), 12);
    EXPECT_EQ(d.Day(), 17);
    EXPECT_EQ(d.Hour(), 15);
    EXPECT_EQ(d.Minute(), 48);
    EXPECT_EQ(d.Second(), 39);
}

TEST(Date, ParseRefusesAnythingButTheExactForm) {
    // Besides wrong shapes, the list holds well-formed text for days that do not exist, such as 29
    // February in 2023, which is no leap year.
    for (const char* bad : {"", "7/12/2026 15:48:39", "17/12/2026 15:48", "17-12-2026 15:48:39", "29/02/2023 00:00:00",
                            "31/04/2026 00:00:00", "17/13/2026 00:00:00", "17/12/2026 24:00:00", "17/12/2026 23:60:00",
                            "00/12/2026 10:00:00", "17/12/0000 10:00:00", "17/12/2026 15:48:39 ", "1a/12/2026 15:48:39"})
        EXPECT_FALSE(Date::Parse(bad)) << '"' << bad << '"';
}

TEST(Date, CalendarArithmeticAndComparison) {
    auto late = *Date::Parse("28/02/2024 23:59:59");
    auto nextDay = late.AddDays(1);
    EXPECT_EQ(nextDay.Format(), "29/02/2024 23:59:59");
    EXPECT_EQ(late.AddSeconds(1).Format(), "29/02/2024 00:00:00");
    EXPECT_LT(late, nextDay);
    EXPECT_TRUE(late.SameDay(*Date::Parse("28/02/2024 00:00:00")));
    EXPECT_FALSE(late.SameDay(late.AddSeconds(1)));
    EXPECT_EQ(late.DateOnly().Format(), "28/02/2024 00:00:00");
    EXPECT_LT(late.AddDays(-1).DateOnly(), late.DateOnly());
    // The ends hold instead of wrapping.
    EXPECT_EQ(Date::Min().AddDays(-1), Date::Min());
    EXPECT_EQ(Date::Max().AddSeconds(10), Date::Max());
    // Turning this many days into seconds would overflow 64 bits, so the limit has to be applied
    // before any such multiplication.
    EXPECT_EQ(Date::Min().AddDays(INT64_MAX), Date::Max());
}

TEST(Date, UnixSecondsRoundTrip) {
    auto d = Date::FromUnixSeconds(0);
    EXPECT_EQ(d.Format(), "01/01/1970 00:00:00");
    // The same moment as in the next line: 20804 days of 86400 seconds plus 56919 seconds, which
    // is 15:48:39.
    EXPECT_EQ(Date::FromUnixSeconds(1797522519).UnixSeconds(), 1797522519);
    EXPECT_EQ(Date::FromParts(2026, 12, 17, 15, 48, 39), Date::Parse("17/12/2026 15:48:39"));
}
