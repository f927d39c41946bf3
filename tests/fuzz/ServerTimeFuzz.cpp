// Fuzzes the reader of the studio's time answer with any body a server (or
// anything answering in its place) could send. Whatever the input, it is
// refused with a reason, or read as a real date whose text reads back the
// same, and a body past the size bound is always refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "game/daily/ServerTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view body(reinterpret_cast<const char*>(data), size);
    std::string why;
    const std::optional<Date> date = ServerTime::Parse(body, &why);
    if (date) {
        if (size > ServerTime::MAX_BODY) std::abort();
        if (Date::Parse(date->Format()) != date) std::abort();
    } else if (why.empty()) {
        std::abort();
    }
    return 0;
}
