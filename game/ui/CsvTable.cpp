#include "game/ui/CsvTable.h"

#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include <cstdint>
#include <memory>

#include "engine/core/Log.h"

namespace CsvTable {

namespace {

// Bounds one line's match work, so no table line can make the split crawl.
constexpr uint32_t MATCH_LIMIT = 200000;

struct Pcre2 {
    pcre2_code* code = nullptr;
    pcre2_match_context* context = nullptr;
    uint32_t firstX = 0, lastX = 0;  // the group numbers named x
};

// Byte mode (no UTF): every character the pattern tells apart is ASCII, and
// no byte of a multi-byte UTF-8 character is, so the split is the same and
// a table that is not UTF-8 is split rather than refused.
const Pcre2& FieldPattern() {
    static const Pcre2 compiled = [] {
        Pcre2 p;
        int error = 0;
        PCRE2_SIZE offset = 0;
        p.code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(FIELD_PATTERN), PCRE2_ZERO_TERMINATED,
                               PCRE2_DUPNAMES | PCRE2_NO_AUTO_CAPTURE, &error, &offset, nullptr);
        if (!p.code) {
            PCRE2_UCHAR message[256];
            pcre2_get_error_message(error, message, sizeof message);
            LOG_ERROR("csv: the field pattern does not compile at {}: {}", offset,
                      reinterpret_cast<const char*>(message));
            return p;
        }
        p.context = pcre2_match_context_create(nullptr);
        pcre2_set_match_limit(p.context, MATCH_LIMIT);
        PCRE2_SPTR first = nullptr, last = nullptr;
        const int size = pcre2_substring_nametable_scan(p.code, reinterpret_cast<PCRE2_SPTR>("x"), &first, &last);
        if (size > 0 && first && last) {
            p.firstX = (static_cast<uint32_t>(first[0]) << 8) | first[1];
            p.lastX = (static_cast<uint32_t>(last[0]) << 8) | last[1];
        }
        return p;
    }();
    return compiled;
}

std::string_view Trim(std::string_view text) {
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    const size_t begin = text.find_first_not_of(SPACE);
    if (begin == std::string_view::npos) return {};
    return text.substr(begin, text.find_last_not_of(SPACE) - begin + 1);
}

// The fields of one line, as the pattern's successive matches give them;
// nullopt when the match work runs over its limit.
std::optional<std::vector<std::optional<std::string>>> SplitLine(std::string_view line) {
    const Pcre2& p = FieldPattern();
    if (!p.code) return std::nullopt;
    std::unique_ptr<pcre2_match_data, decltype(&pcre2_match_data_free)> match(
        pcre2_match_data_create_from_pattern(p.code, nullptr), &pcre2_match_data_free);
    std::vector<std::optional<std::string>> fields;
    const auto* subject = reinterpret_cast<PCRE2_SPTR>(line.data());
    size_t start = 0;
    while (start <= line.size()) {
        const int found = pcre2_match(p.code, subject, line.size(), start, 0, match.get(), p.context);
        if (found == PCRE2_ERROR_NOMATCH) break;
        if (found < 0) return std::nullopt;
        const PCRE2_SIZE* ov = pcre2_get_ovector_pointer(match.get());
        std::optional<std::string> x;
        for (uint32_t g = p.firstX; g && g <= p.lastX && g < static_cast<uint32_t>(found); ++g)
            if (ov[2 * g] != PCRE2_UNSET) x = std::string(line.substr(ov[2 * g], ov[2 * g + 1] - ov[2 * g]));
        fields.push_back(std::move(x));
        // After an empty match the next one is looked for one byte on, as
        // a match-all of the pattern's design did.
        start = ov[1] > ov[0] ? ov[1] : ov[1] + 1;
    }
    return fields;
}

// Every "" becomes ", left to right.
void Unquote(std::string& cell) {
    for (size_t at = cell.find("\"\""); at != std::string::npos; at = cell.find("\"\"", at + 1)) cell.erase(at, 1);
}

}  // namespace

std::vector<Row> Split(std::string_view text, std::string_view what, size_t* faulty) {
    if (faulty) *faulty = 0;
    const std::string_view trimmed = Trim(text);

    std::vector<Row> rows;
    int number = 0;
    for (size_t begin = 0; begin <= trimmed.size();) {
        size_t end = trimmed.find('\n', begin);
        if (end == std::string_view::npos) end = trimmed.size();
        const std::string_view line = trimmed.substr(begin, end - begin);
        begin = end + 1;
        ++number;
        if (line.empty() || line == "\r") continue;  // nothing to key an entry by
        if (line.size() > MAX_LINE_BYTES) {
            LOG_WARN("{}: line {} is {} bytes, more than {}; it is skipped", what, number, line.size(), MAX_LINE_BYTES);
            if (faulty) ++*faulty;
            continue;
        }
        auto fields = SplitLine(line);
        if (!fields) {
            LOG_WARN("{}: line {} cannot be split into fields; it is skipped", what, number);
            if (faulty) ++*faulty;
            continue;
        }
        for (auto& cell : *fields)
            if (cell) Unquote(*cell);
        rows.push_back({number, std::move(*fields)});
    }
    return rows;
}

}  // namespace CsvTable
