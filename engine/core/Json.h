#pragma once
// JSON that comes from outside the program (a file, a server's answer, the
// device's own saved state), parsed with a nesting limit that the parser
// checks as it reads, before any tree is built. Everything that walks a
// parsed tree (a layout's children, a dump, a copy, a comparison) recurses
// once per level, so the limit is what keeps a hostile or broken input from
// running any of them out of stack, on any thread. Parse outside JSON here
// and nowhere else.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

// Objects and arrays inside each other. The cloud tree holds 32 keys at most
// and a layout a dozen levels; four times the tree leaves room for any
// honest document, and a walk this deep takes a few tens of KB of stack.
inline constexpr int MAX_JSON_NESTING = 128;

struct JsonSyntax {
    bool comments = false;   // allow // and /* */, as in the hand-written files
};

// The document, or a discarded value when the text is not JSON, is nested
// deeper than MAX_JSON_NESTING, or holds a number JSON cannot carry (1e999);
// `error` (when given) then says which and where. Never throws.
nlohmann::json ParseJson(std::string_view text, std::string* error = nullptr, JsonSyntax syntax = {});
