/*
 * Represents a date and time as one count of seconds from 01/01/0001 00:00:00 to the last second
 * of 9999. Parts and text are validated and turned into that count, and the calendar fields are
 * worked out from it again on request. The date library handles months and leap years, while the
 * time of day is plain division. Shifts saturate and are then clamped, so going too far stops at
 * the nearest end of the range. No time zone is applied.
 */
#include "game/core/Date.h"

#include <date/date.h>

#include <algorithm>
#include <cstdio>

namespace {
constexpr std::int64_t SECONDS_PER_DAY = 86400;

// Days relative to 1 January 1970, negative before it: 2 January 1970 gives 1.
constexpr std::int64_t DaysFromCivil(int y, unsigned m, unsigned d) {
    return date::sys_days(date::year{y} / date::month{m} / date::day{d}).time_since_epoch().count();
}

constexpr std::int64_t MIN_UNIX_DAYS = DaysFromCivil(1, 1, 1);
// Midnight of the last day plus 86399 seconds, so 23:59:59 on that day is still included.
constexpr std::int64_t MAX_SECONDS = (DaysFromCivil(9999, 12, 31) - MIN_UNIX_DAYS) * SECONDS_PER_DAY + SECONDS_PER_DAY - 1;

std::int64_t Clamp(std::int64_t s) { return std::clamp<std::int64_t>(s, 0, MAX_SECONDS); }

// Adds without overflow; the result is clamped by the caller anyway.
std::int64_t SaturatingAdd(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // A sum can overflow only when both operands have the same sign, so the sign of b alone tells
    // the direction.
    if (__builtin_add_overflow(a, b, &r)) return b > 0 ? INT64_MAX : INT64_MIN;
    return r;
}

std::int64_t SaturatingMul(std::int64_t a, std::int64_t b) {
    std::int64_t r;
    // An overflowing product has no zero operand, so equal signs mean it was too large and
    // different signs too small.
    if (__builtin_mul_overflow(a, b, &r)) return (a > 0) == (b > 0) ? INT64_MAX : INT64_MIN;
    return r;
}

// Expects a count that is not negative: the division truncates toward zero and would give the
// wrong day below it.
date::year_month_day Civil(std::int64_t secondsSinceMin) {
    std::int64_t days = secondsSinceMin / SECONDS_PER_DAY + MIN_UNIX_DAYS;
    return date::year_month_day{date::sys_days{date::days{days}}};
}

// Reads exactly `width` digits at text[at...]; -1 if any is not a digit.
int Digits(std::string_view text, std::size_t at, std::size_t width) {
    int value = 0;
    // No bounds are checked here; Parse makes sure of the 19 characters before calling.
    for (std::size_t i = at; i < at + width; ++i) {
        if (text[i] < '0' || text[i] > '9') return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}
}  // namespace

Date Date::Max() { return Date(MAX_SECONDS); }

std::optional<Date> Date::FromParts(int year, int month, int day, int hour, int minute, int second) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return std::nullopt;
    date::year_month_day ymd{date::year{year} / date::month{unsigned(month)} / date::day{unsigned(day)}};
    // Catches days the month lacks: 29/02/2023 is refused, 29/02/2024 accepted.
    if (!ymd.ok()) return std::nullopt;
    std::int64_t days = DaysFromCivil(year, unsigned(month), unsigned(day)) - MIN_UNIX_DAYS;
    // 02/01/0001 01:01:01 is one day plus 3661 seconds, which gives 90061.
    return Date(days * SECONDS_PER_DAY + hour * 3600 + minute * 60 + second);
}

std::optional<Date> Date::Parse(std::string_view text) {
    // dd/MM/yyyy HH:mm:ss
    // 0123456789012345678
    if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    int day = Digits(text, 0, 2), month = Digits(text, 3, 2), year = Digits(text, 6, 4);
    int hour = Digits(text, 11, 2), minute = Digits(text, 14, 2), second = Digits(text, 17, 2);
    if (day < 0 || month < 0 || year < 0 || hour < 0 || minute < 0 || second < 0) return std::nullopt;
    return FromParts(year, month, day, hour, minute, second);
}

Date Date::FromUnixSeconds(std::int64_t seconds) {
    // MIN_UNIX_DAYS is negative, so negating it moves the origin back to year 1: Unix time 0
    // becomes 62135596800.
    return Date(Clamp(SaturatingAdd(seconds, -MIN_UNIX_DAYS * SECONDS_PER_DAY)));
}

std::int64_t Date::UnixSeconds() const { return secondsSinceMin + MIN_UNIX_DAYS * SECONDS_PER_DAY; }

std::string Date::Format() const {
    char text[32];
    // The zero padding gives the 19 characters Parse demands, so formatted text can be read back.
    std::snprintf(text, sizeof text, "%02d/%02d/%04d %02d:%02d:%02d", Day(), Month(), Year(), Hour(), Minute(), Second());
    return text;
}

Date Date::AddDays(std::int64_t days) const {
    // Both steps saturate, since the product can overflow before the sum does; a huge day count
    // therefore ends at Max() instead of wrapping round.
    return Date(Clamp(SaturatingAdd(secondsSinceMin, SaturatingMul(days, SECONDS_PER_DAY))));
}

Date Date::AddSeconds(std::int64_t seconds) const { return Date(Clamp(SaturatingAdd(secondsSinceMin, seconds))); }

Date Date::DateOnly() const { return Date(secondsSinceMin - secondsSinceMin % SECONDS_PER_DAY); }

int Date::Year() const { return int(Civil(secondsSinceMin).year()); }
int Date::Month() const { return int(unsigned(Civil(secondsSinceMin).month())); }
int Date::Day() const { return int(unsigned(Civil(secondsSinceMin).day())); }
// For 90061 the remainder of the day is 3661, which gives hour 1; Minute and Second also give 1.
int Date::Hour() const { return int(secondsSinceMin % SECONDS_PER_DAY / 3600); }
int Date::Minute() const { return int(secondsSinceMin % 3600 / 60); }
int Date::Second() const { return int(secondsSinceMin % 60); }
