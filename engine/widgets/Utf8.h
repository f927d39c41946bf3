#pragma once
// UTF-8 <-> code points for text editing and measuring. Malformed bytes
// decode to U+FFFD each, so nothing is dropped silently.
#include <string>
#include <string_view>

std::u32string DecodeUtf8(std::string_view s);
std::string EncodeUtf8(std::u32string_view s);
size_t CountCodePoints(std::string_view s);   // what DecodeUtf8(s).size() would be
