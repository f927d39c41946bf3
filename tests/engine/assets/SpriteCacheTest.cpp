// Kept sprites come back exactly as drawn, and bytes that were not written
// for this key, or were damaged in any way, are refused whole.
#include "engine/assets/SpriteCache.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>

#include "tests/support/SpriteCacheBytes.h"

namespace {
// Three sprites that differ where the format could slip: two share "uiAtlas" with a loose one
// (empty atlas name) between them, and two share picture b under different names and scales.
std::vector<CachedSprite> Drawn() {
    auto a = std::make_shared<Pixels>(3, 2);
    // Each pixel gets its own value, 0x01020304 for the first and 0x02040608 for the second, so a
    // swapped or skipped pixel shows in the comparison.
    for (size_t i = 0; i < a->rgba.size(); ++i) a->rgba[i] = 0x01020304u * static_cast<uint32_t>(i + 1);
    auto b = std::make_shared<Pixels>(1, 4, Pixels::Pack(9, 8, 7, 6));
    return {{"uiAtlas", Sprite{"Button", a, 2, {1, 2, 3, 4}}},
            {"", Sprite{"Cards/bgs/X_bg", b, 0.5f, {}}},
            {"uiAtlas", Sprite{"Abc", b, 2, {}}}};
}

TEST(SpriteCacheTest, RoundTripKeepsOrderSlicesAndPixels) {
    const auto drawn = Drawn();
    const auto back = Decode(Encode("art 1 density 0.5", drawn), "art 1 density 0.5");
    ASSERT_TRUE(back);
    ASSERT_EQ(back->size(), drawn.size());
    for (size_t i = 0; i < drawn.size(); ++i) {
        const Sprite& s = (*back)[i].sprite;
        EXPECT_EQ((*back)[i].atlas, drawn[i].atlas);
        EXPECT_EQ(s.name, drawn[i].sprite.name);
        EXPECT_EQ(s.unitsPerPixel, drawn[i].sprite.unitsPerPixel);
        EXPECT_EQ(s.slice.left, drawn[i].sprite.slice.left);
        EXPECT_EQ(s.slice.bottom, drawn[i].sprite.slice.bottom);
        ASSERT_TRUE(s.pixels);
        EXPECT_EQ(s.pixels->width, drawn[i].sprite.pixels->width);
        EXPECT_EQ(s.pixels->rgba, drawn[i].sprite.pixels->rgba);
    }
    Assets assets;
    // The decoded list must also be usable: atlas members are listed under their atlas, and the
    // loose sprite is found by its name alone.
    SpriteCache::AddTo(assets, *back);
    EXPECT_EQ(assets.AtlasNames("uiAtlas"), (std::vector<std::string>{"Button", "Abc"}));  // as drawn, not sorted
    EXPECT_TRUE(assets.Exists("Cards/bgs/X_bg"));
    EXPECT_TRUE(assets.FindInAtlas("uiAtlas", "Button"));
}

TEST(SpriteCacheTest, RefusesAnotherKeyAndDamagedOrForeignBytes) {
    const std::string key = "art 1 density 0.5";
    const std::string good = Encode(key, Drawn());
    // The undamaged bytes must decode first, or the refusals below would prove nothing.
    ASSERT_TRUE(Decode(good, key));
    // Flips one bit in a copy. XOR with 0x10 changes the byte whatever it held, and good stays
    // intact for the other cases.
    auto flipped = [&](size_t at) {
        std::string b = good;
        b[at] = static_cast<char>(b[at] ^ 0x10);
        return b;
    };
    // a one-pixel picture whose header claims another size (checked before its pixels are read)
    constexpr uint32_t MAX = SpriteCache::MAX_SIDE + 1;
    // Overwrites width and height in place, so the length of the bytes stays that of a one-pixel
    // picture. The offset counts back from the end: 8 + 4 + 8 puts the width 20 bytes before it.
    auto Sized = [&](uint32_t w, uint32_t h) {
        std::string b = Encode(key, {{"", Sprite{"P", std::make_shared<Pixels>(1, 1), 1, {}}}});
        const size_t widthAt = b.size() - 8 - 4 - 8;  // checksum, one pixel, then width and height before it
        std::memcpy(b.data() + widthAt, &w, 4);
        std::memcpy(b.data() + widthAt + 4, &h, 4);
        return b;
    };
    struct Case {
        const char* what;
        std::string bytes;
        std::string key;
    };
    // Cuts and flips are placed from the end. Dropping 12 bytes removes the checksum and the last
    // pixel; size - 10 is the third byte of that pixel. The 8000 by 8000 header claims 64,000,000
    // pixels, 256,000,000 bytes, where four bytes follow.
    const Case cases[] = {
        {"another density", good, "art 1 density 1.0000"},
        {"another art version", good, "art 2 density 0.5"},
        {"empty", "", key},
        {"foreign", std::string("\x89PNG\r\n\x1a\n", 8) + good.substr(8), key},
        {"cut in the header", good.substr(0, 20), key},
        {"cut in the pixels", good.substr(0, good.size() - 12), key},
        {"cut in the checksum", good.substr(0, good.size() - 3), key},
        {"one byte more", good + "x", key},
        {"a pixel flipped", flipped(good.size() - 8 - 2), key},
        {"a picture wider than any", Sized(MAX, 1), key},
        {"a picture past the end of the file", Sized(8000, 8000), key},
        {"a name flipped", flipped(good.size() / 2), key},
    };
    // EXPECT rather than ASSERT, so one accepted case does not hide the rest.
    for (const Case& c : cases) EXPECT_FALSE(Decode(c.bytes, c.key)) << c.what;
}
}  // namespace
