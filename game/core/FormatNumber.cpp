#include "game/core/FormatNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/NumberText.h"

namespace {
// value / 10^shift with at most `decimals` decimals (trailing zeros dropped),
// rounded half away from zero on the value's first 15 significant digits, as
// a custom numeric format with thousands-scaling commas does; `grouped`
// puts a comma between every three integer digits. value is positive.
std::string Scaled(double value, int shift, int decimals, bool grouped) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);  // d.dddddddddddddde±x: 15 significant digits
    std::string digits;
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digits += *p;
    int point = std::atoi(p + 1) + 1 - shift;  // digits before the decimal point

    // Keep digits up to `decimals` places after the point, then round on the next one.
    int keep = point + decimals;
    if (keep < 0) return "0";
    bool up = std::size_t(keep) < digits.size() && digits[std::size_t(keep)] >= '5';
    if (std::size_t(keep) < digits.size()) digits.resize(std::size_t(keep));
    else digits.append(std::size_t(keep) - digits.size(), '0');
    if (up) {
        int i = int(digits.size()) - 1;
        while (i >= 0 && digits[std::size_t(i)] == '9') digits[std::size_t(i--)] = '0';
        if (i >= 0) ++digits[std::size_t(i)];
        else {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    // Split at the point; an integer part that is all below the point reads "0".
    std::string integer = point > 0 ? digits.substr(0, std::size_t(point)) : "";
    std::string fraction = point >= 0 ? digits.substr(std::size_t(point)) : std::string(std::size_t(-point), '0') + digits;
    std::size_t nonZero = integer.find_first_not_of('0');
    integer = nonZero == std::string::npos ? "0" : integer.substr(nonZero);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();

    if (grouped) {
        for (int at = int(integer.size()) - 3; at > 0; at -= 3) integer.insert(std::size_t(at), ",");
    }
    return fraction.empty() ? integer : integer + "." + fraction;
}
}  // namespace

std::string FormatNumber::ToKMB(double value) {
    if (std::isinf(value) && value > 0) return NumberCulture::Invariant().infinitySymbol;  // a format prints the bare symbol
    if (value > 1e18) return Scaled(value, 18, 2, false) + "Qu";
    if (value > 999999999999999.0) return Scaled(value, 15, 2, false) + "Qa";
    if (value > 999999999999.0) return Scaled(value, 12, 2, false) + "T";
    if (value > 999999999.0) return Scaled(value, 9, 2, false) + "B";
    if (value > 999999.0) return Scaled(value, 6, 2, false) + "M";
    if (value > 999.0) return Scaled(value, 3, 0, true) + "K";
    return NumberText::Shortest(value, NumberCulture::Device());
}

std::string FormatNumber::Grouped(double value) {
    if (!std::isfinite(value)) return "0";
    const double whole = std::round(value);
    char digits[400];
    std::snprintf(digits, sizeof digits, "%.0f", std::fabs(whole));
    const NumberCulture& culture = NumberCulture::Device();
    std::string out = whole < 0 ? culture.negativeSign : "";
    const std::size_t n = std::strlen(digits);
    for (std::size_t i = 0; i < n; ++i) {
        if (i > 0 && (n - i) % 3 == 0) out += culture.groupSeparator;
        out += digits[i];
    }
    return out;
}

std::string FormatNumber::InDevice(double value, int decimals) {
    const NumberCulture& culture = NumberCulture::Device();
    if (std::isnan(value)) return culture.nanSymbol;
    const std::string sign = std::signbit(value) ? culture.negativeSign : "";
    if (std::isinf(value)) return sign + culture.infinitySymbol;
    char buffer[400];  // the largest double has 309 integer digits
    std::snprintf(buffer, sizeof buffer, "%.*f", std::clamp(decimals, 0, 15), std::fabs(value));
    const std::string text = buffer;
    const std::size_t point = text.find('.');
    std::string integer = text.substr(0, point);
    for (int at = int(integer.size()) - 3; at > 0; at -= 3) integer.insert(std::size_t(at), culture.groupSeparator);
    std::string out = point == std::string::npos ? integer : integer + culture.decimalSeparator + text.substr(point + 1);
    // A value that rounds to zero is written without its sign.
    return text.find_first_not_of("0.") == std::string::npos ? out : sign + out;
}

std::string FormatNumber::Shortest(float value) {
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto asDouble = NumberText::ParseDouble(std::string_view(digits, static_cast<size_t>(end - digits)),
                                                  NumberCulture::Invariant());
    return NumberText::Shortest(asDouble.value_or(value));
}
