#pragma once
// Drawn sprites as a stream of bytes, so pictures drawn once for a density
// can be kept on disk and read back on the next launch instead of drawn
// again. The bytes name what they were drawn for (a key the caller makes:
// the art's version and the density); a reader trusts nothing in them: a
// wrong magic, format, key or checksum, or a size that does not add up, and
// the whole is refused. Pixels stream straight to and from their images, so
// keeping tens of megabytes costs no second copy of them.
//
//   "SCRATCH-SPRITES\n", u32 format, u32 key length, key, u32 count, then per
//   sprite: u32 length + atlas ("" for a path), u32 length + name,
//   f32 unitsPerPixel, f32 slice x4, u32 width, u32 height, width * height
//   RGBA pixels; last, u64 checksum of all the records.  (little-endian)
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"

struct CachedSprite {
    std::string atlas;  // empty: found by path (sprite.name)
    Sprite sprite;
};

namespace SpriteCache {
constexpr size_t MAX_SPRITES = 100000;
constexpr int MAX_SIDE = 16384;   // pixels; no picture of ours comes near

bool Write(std::ostream& out, const std::string& key, const std::vector<CachedSprite>& sprites);  // false when the stream failed
// The sprites of a stream of `size` bytes, in the order written; none
// (logged, with why) when written for another key or damaged in any way.
std::optional<std::vector<CachedSprite>> Read(std::istream& in, uint64_t size, const std::string& key);
void AddTo(Assets& assets, const std::vector<CachedSprite>& sprites);  // by path or into their atlas, as drawn
}  // namespace SpriteCache
