#pragma once
// Numbers as text, the way the device's culture writes and reads them.
// The culture is a seam: invariant (point for decimals, comma for groups)
// until the device's is set, and tests set whichever they need.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct NumberCulture {
    std::string decimalSeparator = ".";
    std::string groupSeparator = ",";
    std::string negativeSign = "-";
    std::string nanSymbol = "NaN";
    std::string infinitySymbol = "Infinity";

    static const NumberCulture& Invariant();      // ".", ","
    static NumberCulture PortugueseBrazil();      // ",", "."
    static const NumberCulture& Device();         // the device's; Invariant until SetDevice
    static void SetDevice(NumberCulture culture);  // at start-up, from the system language (main thread)
};

namespace NumberText {
// The shortest text that reads back as the same double: plain digits while
// the decimal exponent is between -5 and 15 (exclusive), else "1.5E+20" /
// "1E-05"; negative zero keeps its sign.
std::string Shortest(double value, const NumberCulture& culture = NumberCulture::Device());

// Strict readers: optional surrounding spaces, one leading sign, the
// culture's decimal separator, an exponent for the real kinds. Group
// separators, other characters, an empty text, an out-of-range or
// non-finite value: nullopt.
std::optional<std::int32_t> ParseInt32(std::string_view text, const NumberCulture& culture = NumberCulture::Device());
std::optional<double> ParseDouble(std::string_view text, const NumberCulture& culture = NumberCulture::Device());
std::optional<float> ParseFloat(std::string_view text, const NumberCulture& culture = NumberCulture::Device());
}  // namespace NumberText
