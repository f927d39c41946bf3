#include "game/core/FormatNumber.h"

#include <gtest/gtest.h>

#include <limits>

#include "engine/core/NumberText.h"

namespace {
struct Case {
    double value;
    const char* text;
};

class DeviceCulture {
public:
    explicit DeviceCulture(NumberCulture c) : saved(NumberCulture::Device()) { NumberCulture::SetDevice(std::move(c)); }
    ~DeviceCulture() { NumberCulture::SetDevice(saved); }

private:
    NumberCulture saved;
};
}  // namespace

TEST(FormatNumber, ToKMBTable) {
    const Case cases[] = {
        {0, "0"},
        {500, "500"},
        {999, "999"},
        {998.5, "998.5"},        // plain text keeps decimals
        {999.4, "1K"},           // above 999, so already in the K row
        {1000, "1K"},
        {1499, "1K"},
        {1500, "2K"},            // half away from zero
        {12345, "12K"},
        {999499, "999K"},
        {999999, "1,000K"},      // rounds up inside the K row
        {1000000, "1M"},
        {1234567, "1.23M"},
        {1235000, "1.24M"},      // a decimal half goes up
        {1005000, "1.01M"},
        {1500000, "1.5M"},       // trailing zeros dropped
        {999999999, "1000M"},    // not above 999999999: stays in M
        {2.5e9, "2.5B"},
        {1.25e12, "1.25T"},
        {999999999999999.0, "1000T"},
        {1e15, "1Qa"},
        {1e18, "1000Qa"},        // the tests are strict
        {2.5e18, "2.5Qu"},
        {1.234e21, "1234Qu"},    // no grouping above K
        {-5, "-5"},
        {-1234567, "-1234567"},  // negatives are never abbreviated
        {-0.5, "-0.5"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatNumber::ToKMB(c.value), c.text) << "value " << c.value;
}

TEST(FormatNumber, PlainRowFollowsTheDeviceCultureButAbbreviationsDoNot) {
    DeviceCulture pt(NumberCulture::PortugueseBrazil());
    EXPECT_EQ(FormatNumber::ToKMB(2.5), "2,5");
    EXPECT_EQ(FormatNumber::ToKMB(-1234.5), "-1234,5");
    EXPECT_EQ(FormatNumber::ToKMB(1234567), "1.23M");
    EXPECT_EQ(FormatNumber::ToKMB(999999), "1,000K");
}

TEST(FormatNumber, InDeviceWritesTheWholeValueGroupedTheDevicesWay) {
    struct Row {
        double value;
        int decimals;
        const char* invariant;
        const char* portuguese;
    } rows[] = {
        {0, 0, "0", "0"},
        {999, 0, "999", "999"},
        {1587.3, 0, "1,587", "1.587"},
        {1234567.25, 1, "1,234,567.2", "1.234.567,2"},   // .25 is exact: the tie goes to the even digit
        {0.0631, 3, "0.063", "0,063"},
        {-2500, 0, "-2,500", "-2.500"},
        {-0.0004, 2, "0.00", "0,00"},                    // rounds to zero: no sign
        {1e21, 0, "1,000,000,000,000,000,000,000", "1.000.000.000.000.000.000.000"},
        {std::numeric_limits<double>::infinity(), 0, "Infinity", "Infinity"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(FormatNumber::InDevice(r.value, r.decimals), r.invariant) << r.value;
        DeviceCulture pt(NumberCulture::PortugueseBrazil());
        EXPECT_EQ(FormatNumber::InDevice(r.value, r.decimals), r.portuguese) << r.value;
    }
    EXPECT_EQ(FormatNumber::Shortest(9.7f), "9.7");   // the float's digits, not the double's 9.6999998...
}

// Whole amounts on the wheel, the bonus, the quests and the shop read the
// player's way: a Brazilian player saw "1,000,000" beside the shop's "1.000.000".
TEST(FormatNumber, GroupedRoundsHalvesAwayAndGroupsTheDevicesWay) {
    const struct {
        double value;
        const char* invariant;
        const char* portuguese;
    } rows[] = {{0, "0", "0"}, {2.5, "3", "3"}, {-2.5, "-3", "-3"}, {999.4, "999", "999"},
                {1000000, "1,000,000", "1.000.000"}, {-40000000, "-40,000,000", "-40.000.000"}};
    for (const auto& r : rows) {
        EXPECT_EQ(FormatNumber::Grouped(r.value), r.invariant) << r.value;
        DeviceCulture pt(NumberCulture::PortugueseBrazil());
        EXPECT_EQ(FormatNumber::Grouped(r.value), r.portuguese) << r.value;
    }
}
