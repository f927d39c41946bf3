#pragma once
// A leaf of the cloud's JSON tree, of each kind the game writes: text,
// 32-bit integer, 64-bit float, 32-bit float, flag. The kind is kept from the
// game's write through the wire and the store, so a read gives back the same
// JSON type (a 32-bit float reads as its shortest text).
#include <cstdint>
#include <string>
#include <variant>

namespace backend {

using Value = std::variant<std::string, std::int32_t, double, float, bool>;

}  // namespace backend
