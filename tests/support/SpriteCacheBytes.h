#pragma once
// The bytes a sprite cache file would hold, and what a reader makes of them,
// for tests of the cache format and of the files the game keeps.
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/SpriteCache.h"

inline std::string Encode(const std::string& key, const std::vector<CachedSprite>& sprites) {
    std::ostringstream out;
    SpriteCache::Write(out, key, sprites);
    return out.str();
}

inline std::optional<std::vector<CachedSprite>> Decode(const std::string& bytes, const std::string& key) {
    std::istringstream in(bytes);
    return SpriteCache::Read(in, bytes.size(), key);
}
