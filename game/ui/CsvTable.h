#pragma once
// The game's CSV form, shared by the translation table and the country
// table: the text trimmed at both ends, split at LF into lines, each line
// split into fields by one regular expression (FIELD_PATTERN, run through
// PCRE2 with duplicate names and explicit capture, capture x of every match
// in order), and "" inside a field turned into one quote:
//   - a field is empty, quoted (commas allowed inside, "" for a quote) or a
//     run of characters other than comma, CR and LF;
//   - a trailing empty field at the end of a line yields no field, and a CR
//     before the line end one extra empty field;
//   - an unclosed or empty pair of quotes reads as a plain run, quotes kept.
// What the text means is the reader's business (placeholders, columns).
// Input may come from outside: a line with nothing to key (empty, or only
// CR), a line longer than MAX_LINE_BYTES or one whose split runs over the
// pattern's match limit is logged (with `what`, such as "localization") and
// left out; the caller bounds the whole text before.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace CsvTable {
constexpr const char* FIELD_PATTERN =
    R"re((((?<x>(?=[,\r\n]+))|"(?<x>([^"]|"")+)"|(?<x>[^,\r\n]+)),?))re";  // one field per match: capture x
constexpr std::size_t MAX_LINE_BYTES = 4096;

// One line of the text after the split; a missing cell is nullopt.
struct Row {
    int line = 0;                                   // 1-based, in the trimmed text
    std::vector<std::optional<std::string>> cells;  // every field of the line, quotes unescaped
};

// The lines of text as fields, in order (see above); pure. `faulty`, when
// given, counts the lines left out for their length or their split.
std::vector<Row> Split(std::string_view text, std::string_view what, std::size_t* faulty = nullptr);
}  // namespace CsvTable
