#pragma once
// The studio's time answer read into a date: month-day-year, "/", then the
// time, as "12-17-2026/15:48:39" (17 December 2026, 15:48:39). The body is
// outside input: it is measured before it is walked, and anything that is
// not a real date and time of day is refused with the reason.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "game/core/Date.h"

namespace ServerTime {
// Far above the 19 characters of a real answer, far below anything costly.
inline constexpr std::size_t MAX_BODY = 256;

// Splits the body at every "/", the first word at every "-" (month, day,
// year; more parts are ignored), drops every whitespace character of the
// second word, and reads day/month/year time exactly as
// "dd/MM/yyyy HH:mm:ss". nullopt (and *why) for a body over MAX_BODY,
// without "/", with fewer than three "-" parts, or not matching.
std::optional<Date> Parse(std::string_view body, std::string* why = nullptr);
}  // namespace ServerTime
