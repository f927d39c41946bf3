#pragma once
// A calendar date and time of day to the second, without a time zone: the
// dates of the player record ("dd/MM/yyyy HH:mm:ss") and of the trusted
// clock. Years 1 to 9999; arithmetic stops at those ends instead of
// wrapping. The default value is the minimum date, which the record uses
// for "never happened".
#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

class Date {
public:
    constexpr Date() = default;                // the minimum date, 01/01/0001 00:00:00
    static constexpr Date Min() { return Date(); }
    static Date Max();                          // 31/12/9999 23:59:59

    static std::optional<Date> FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                         int second = 0);  // nullopt for an impossible date or time of day
    static std::optional<Date> Parse(std::string_view text);  // exactly "dd/MM/yyyy HH:mm:ss", every field zero-padded
    static Date FromUnixSeconds(std::int64_t seconds);         // seconds since 01/01/1970 00:00:00, clamped to Min..Max

    std::string Format() const;                 // "dd/MM/yyyy HH:mm:ss"; Parse(Format()) gives this date back
    std::int64_t UnixSeconds() const;           // inverse of FromUnixSeconds

    Date AddDays(std::int64_t days) const;      // clamped to Min..Max
    Date AddSeconds(std::int64_t seconds) const;  // clamped to Min..Max
    Date DateOnly() const;                      // the same day at 00:00:00
    bool SameDay(const Date& other) const { return DateOnly() == other.DateOnly(); }  // calendar dates equal

    int Year() const;
    int Month() const;   // 1..12
    int Day() const;     // 1..31
    int Hour() const;    // 0..23
    int Minute() const;  // 0..59
    int Second() const;  // 0..59
    bool IsMin() const { return secondsSinceMin == 0; }

    auto operator<=>(const Date&) const = default;  // earlier dates compare less

private:
    explicit constexpr Date(std::int64_t s) : secondsSinceMin(s) {}
    std::int64_t secondsSinceMin = 0;  // from 01/01/0001 00:00:00
};
