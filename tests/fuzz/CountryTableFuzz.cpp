// Fuzzes the country table reader with any file the assets folder could
// hold. Whatever the input, every country read has a name and a code of two
// or three lower-case letters, no name twice, each field within its bound,
// and no more countries than the list holds.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string_view>

#include "engine/core/Log.h"
#include "game/ui/CountryCodeFlagParser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = (Log::SetLevel(spdlog::level::off), true);
    (void)quiet;
    using Parser = CountryCodeFlagParser;
    const auto countries = Parser::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (countries.size() > Parser::MAX_COUNTRIES) std::abort();
    std::set<std::string> names;
    for (const Parser::Country& c : countries) {
        if (c.name.empty() || c.name.size() > Parser::MAX_FIELD_BYTES || c.localName.size() > Parser::MAX_FIELD_BYTES)
            std::abort();
        if (c.code.size() < 2 || c.code.size() > 3) std::abort();
        for (char ch : c.code)
            if (!std::islower(static_cast<unsigned char>(ch))) std::abort();
        if (!names.insert(c.name).second) std::abort();
    }
    return 0;
}
