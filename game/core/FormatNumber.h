#pragma once
// The compact amount text of buttons and labels: 12K, 1.5M, 2.5B, 1.25T,
// 1Qa, 2.5Qu.
#include <string>

class FormatNumber {
public:
    // The first row whose strict greater-than test passes: > 1e18 "Qu",
    // > 999999999999999 "Qa", > 999999999999 "T", > 999999999 "B" (up to two
    // decimals, no trailing zeros), > 999999 "M" (likewise), > 999 whole
    // thousands with grouping ("1,000K" for 999999); rounding half away from
    // zero, point and comma whatever the device. Anything else (negatives
    // included) is the value's shortest text in the device's culture.
    static std::string ToKMB(double value);
    // The value in full, in the device's culture: `decimals` places (0 to 15),
    // rounded to the nearest, integer digits grouped by three ("1,234,567.5"
    // / "1.234.567,5"). NaN and infinities are the culture's symbols.
    static std::string InDevice(double value, int decimals = 0);
    // The float's own shortest digits (2.5f gives "2.5", not a double's
    // seventeen digits), in the device's culture: "2.5" / "2,5".
    static std::string Shortest(float value);
    // The whole number nearest the value (halves away from zero), thousands
    // grouped the device's way: 1000000 gives "1,000,000" / "1.000.000".
    static std::string Grouped(double value);
};
