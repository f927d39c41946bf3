#include "engine/core/Json.h"

#include <algorithm>

namespace {

using json = nlohmann::json;

// The library's own tree builder, with a count of open containers in front:
// the first one past the limit stops the parse before it is built, and the
// rest of the text is never read.
class LimitedBuilder {
public:
    explicit LimitedBuilder(json& result) : builder(result, false) {}

    bool null() { return builder.null(); }
    bool boolean(bool value) { return builder.boolean(value); }
    bool number_integer(json::number_integer_t value) { return builder.number_integer(value); }
    bool number_unsigned(json::number_unsigned_t value) { return builder.number_unsigned(value); }
    bool number_float(json::number_float_t value, const json::string_t& text) { return builder.number_float(value, text); }
    bool string(json::string_t& value) { return builder.string(value); }
    bool binary(json::binary_t& value) { return builder.binary(value); }
    bool key(json::string_t& value) { return builder.key(value); }
    bool start_object(std::size_t size) { return Open() && builder.start_object(size); }
    bool end_object() { return --open, builder.end_object(); }
    bool start_array(std::size_t size) { return Open() && builder.start_array(size); }
    bool end_array() { return --open, builder.end_array(); }
    bool parse_error(std::size_t position, const std::string& token, const json::exception& e) {
        at = position - std::min(position, token.size());   // where the offending token starts
        why = e.what();
        // A syntax error says where it is; a number too large for a double does not.
        located = dynamic_cast<const json::parse_error*>(&e) != nullptr;
        return false;
    }

    bool tooDeep = false;
    std::size_t at = 0;
    std::string why;
    bool located = false;

private:
    bool Open() {
        if (++open <= MAX_JSON_NESTING) return true;
        tooDeep = true;
        return false;
    }

    nlohmann::detail::json_sax_dom_parser<json> builder;
    int open = 0;
};

// Both counted from 1, as an editor shows them.
std::string LineAndColumn(std::string_view text, std::size_t offset) {
    const std::string_view before = text.substr(0, std::min(offset, text.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    const std::size_t lineStart = before.rfind('\n');
    const std::size_t column = 1 + (lineStart == std::string_view::npos ? before.size() : before.size() - lineStart - 1);
    return "line " + std::to_string(line) + ", column " + std::to_string(column);
}

}  // namespace

json ParseJson(std::string_view text, std::string* error, JsonSyntax syntax) {
    json result;
    LimitedBuilder builder(result);
    if (json::sax_parse(text, &builder, json::input_format_t::json, true, syntax.comments)) return result;
    if (error) {
        if (builder.tooDeep)
            *error = "nested deeper than " + std::to_string(MAX_JSON_NESTING) + " levels";
        else if (builder.located)
            *error = builder.why;
        else
            *error = builder.why + " at " + LineAndColumn(text, builder.at);
    }
    return json(json::value_t::discarded);
}
