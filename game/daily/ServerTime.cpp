/*
 * Turns the text of a time answer into a Date. Parse cuts the text into pieces, puts them back in
 * the order Date::Parse expects and leaves the check of the date and time of day to it; every
 * refusal goes through Refuse, which hands back the reason.
 */
#include "game/daily/ServerTime.h"

#include <vector>

namespace ServerTime {
namespace {
// The pieces are views into text, so they hold while its characters do. There is at least one
// piece: an empty text, or the end after a last separator, gives an empty one.
std::vector<std::string_view> Split(std::string_view text, char at) {
    std::vector<std::string_view> words;
    std::size_t from = 0;
    for (;;) {
        const std::size_t next = text.find(at, from);
        if (next == std::string_view::npos) break;
        words.push_back(text.substr(from, next - from));
        from = next + 1;
    }
    words.push_back(text.substr(from));
    return words;
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::optional<Date> Refuse(std::string* why, std::string reason) {
    if (why) *why = std::move(reason);
    return std::nullopt;
}
}  // namespace

std::optional<Date> Parse(std::string_view body, std::string* why) {
    if (body.size() > MAX_BODY)
        return Refuse(why, "the answer is " + std::to_string(body.size()) + " bytes, more than " +
                               std::to_string(MAX_BODY));
    const std::vector<std::string_view> words = Split(body, '/');
    if (words.size() < 2) return Refuse(why, "the answer has no \"/\"");
    const std::vector<std::string_view> parts = Split(words[0], '-');
    if (parts.size() < 3) return Refuse(why, "the date has fewer than three \"-\" parts");
    std::string time;
    for (char c : words[1])
        if (!IsSpace(c)) time += c;
    std::string joined;
    // Month and day change places: "12-17-2026/15:48:39" becomes "17/12/2026 15:48:39".
    joined.append(parts[1]).append("/").append(parts[0]).append("/").append(parts[2]).append(" ").append(time);
    std::optional<Date> date = Date::Parse(joined);
    if (!date) return Refuse(why, "\"" + joined + "\" is not a date and time of the form dd/MM/yyyy HH:mm:ss");
    return date;
}

}  // namespace ServerTime
