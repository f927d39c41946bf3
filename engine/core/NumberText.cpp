/*
 * Writes and reads numbers with a culture's own signs and separators. Reading goes through
 * Normalise, which turns the culture's text into a plain form, and then from_chars, which ignores
 * the locale and checks the range. Writing takes the shortest digits from to_chars and places the
 * separator and zeros by hand. Callers that name no culture share the device's, one object that
 * SetDevice overwrites in place.
 */
#include "engine/core/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace {
NumberCulture& DeviceCulture() {
    // Built on first use, so it is ready even for another file's static initialiser.
    static NumberCulture culture;
    return culture;
}

// Unlike std::isspace, this does not depend on the C locale and accepts negative char values, such
// as UTF-8 bytes.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Rewrites a culture's number text into the plain form from_chars reads
// ("-12.5e3"); false when it holds anything else.
bool Normalise(std::string_view text, const NumberCulture& culture, bool allowReal, std::string& out) {
    // With "," as decimal separator, " -12,5e3 " becomes "-12.5e3", while "1.234" fails at the
    // point.
    text = Trim(text);
    out.clear();
    if (text.starts_with(culture.negativeSign)) {
        out += '-';
        text.remove_prefix(culture.negativeSign.size());
    } else if (text.starts_with("+")) {
        // from_chars accepts no leading plus, so it is dropped.
        text.remove_prefix(1);
    }
    bool digits = false, point = false, exponent = false;
    while (!text.empty()) {
        char c = text.front();
        if (c >= '0' && c <= '9') {
            out += c;
            digits = true;
            text.remove_prefix(1);
        } else if (allowReal && !point && !exponent && !culture.decimalSeparator.empty() &&
                   text.starts_with(culture.decimalSeparator)) {
            out += '.';
            point = true;
            text.remove_prefix(culture.decimalSeparator.size());
        } else if (allowReal && digits && !exponent && (c == 'e' || c == 'E')) {
            out += 'e';
            exponent = true;
            text.remove_prefix(1);
            if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
                out += text.front();
                text.remove_prefix(1);
            }
            if (text.empty() || text.front() < '0' || text.front() > '9') return false;
        } else {
            return false;
        }
    }
    // Refuses an empty text, a lone sign and a lone separator.
    return digits;
}

template <class T>
std::optional<T> ParseReal(std::string_view text, const NumberCulture& culture) {
    std::string plain;
    if (!Normalise(text, culture, true, plain)) return std::nullopt;
    T value{};
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // The whole text must be consumed; 1e999 is refused as out of range.
    if (ec != std::errc() || end != plain.data() + plain.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}
}  // namespace

const NumberCulture& NumberCulture::Invariant() {
    static const NumberCulture invariant;
    return invariant;
}

NumberCulture NumberCulture::PortugueseBrazil() {
    NumberCulture c;
    c.decimalSeparator = ",";
    c.groupSeparator = ".";
    return c;
}

const NumberCulture& NumberCulture::Device() { return DeviceCulture(); }

// References already taken from Device() see the new values; nothing locks, so no other thread may
// be using them meanwhile.
void NumberCulture::SetDevice(NumberCulture culture) { DeviceCulture() = std::move(culture); }

namespace NumberText {
std::string Shortest(double value, const NumberCulture& culture) {
    // Tested before the sign, because a NaN can carry a sign bit.
    if (std::isnan(value)) return culture.nanSymbol;
    // signbit also catches -0.0, which value < 0 would miss.
    std::string sign = std::signbit(value) ? culture.negativeSign : "";
    if (std::isinf(value)) return sign + culture.infinitySymbol;

    // Shortest round-trip digits, in scientific form: d[.ddd]e±x
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific);
    std::string_view sci(buffer, std::size_t(ec == std::errc() ? end - buffer : 0));
    // 1234.5 arrives as 1.2345e+03, giving digits "12345" and exponent 3.
    std::size_t e = sci.find('e');
    std::string digits;
    for (char c : sci.substr(0, e))
        if (c != '.') digits += c;
    int exponent = std::atoi(std::string(sci.substr(e + 1)).c_str());
    if (value == 0) exponent = 0;

    std::string text;
    if (exponent > -5 && exponent < 15) {
        int intDigits = exponent + 1;  // may be <= 0 for 0.000ddd
        if (intDigits <= 0) {
            // 0.00012 has digits "12" and exponent -4, so intDigits is -3 and three zeros follow
            // the separator.
            text = "0" + culture.decimalSeparator + std::string(std::size_t(-intDigits), '0') + digits;
        } else if (std::size_t(intDigits) >= digits.size()) {
            // 1500 has digits "15" and intDigits 4, so two zeros are appended.
            text = digits + std::string(std::size_t(intDigits) - digits.size(), '0');
        } else {
            text = digits.substr(0, std::size_t(intDigits)) + culture.decimalSeparator + digits.substr(std::size_t(intDigits));
        }
    } else {
        text = digits.substr(0, 1);
        if (digits.size() > 1) text += culture.decimalSeparator + digits.substr(1);
        char exp[16];
        // At least two exponent digits: 1e-5 ends in E-05, 1e100 in E+100.
        std::snprintf(exp, sizeof exp, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        text += exp;
    }
    return sign + text;
}

std::optional<std::int32_t> ParseInt32(std::string_view text, const NumberCulture& culture) {
    std::string plain;
    // Real forms are off, so "1e3" and "5.0" are refused although their values are whole.
    if (!Normalise(text, culture, false, plain)) return std::nullopt;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    // 2147483648 is one past the largest value, so from_chars reports it as out of range.
    if (ec != std::errc() || end != plain.data() + plain.size()) return std::nullopt;
    return value;
}

std::optional<double> ParseDouble(std::string_view text, const NumberCulture& culture) {
    return ParseReal<double>(text, culture);
}

std::optional<float> ParseFloat(std::string_view text, const NumberCulture& culture) {
    return ParseReal<float>(text, culture);
}
}  // namespace NumberText
