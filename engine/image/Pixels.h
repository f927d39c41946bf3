#pragma once
// A CPU-side RGBA image (8 bits a channel, straight alpha, rows top to
// bottom). Sprites, rasterised text and scratch covers all are Pixels; a
// renderer uploads one again only when its version changes.
#include <cstddef>
#include <cstdint>
#include <vector>

struct Pixels {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgba;  // width * height, 0xAABBGGRR in memory order R,G,B,A
    uint64_t version = 1;        // bump after changing rgba so renderers re-upload

    Pixels() = default;
    Pixels(int w, int h, uint32_t fill = 0) : width(w), height(h), rgba(static_cast<size_t>(w) * h, fill) {}

    uint32_t& At(int x, int y) { return rgba[static_cast<size_t>(y) * width + x]; }
    uint32_t At(int x, int y) const { return rgba[static_cast<size_t>(y) * width + x]; }
    uint8_t AlphaAt(int x, int y) const { return static_cast<uint8_t>(At(x, y) >> 24); }
    void Touch() { ++version; }

    static constexpr uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
               (static_cast<uint32_t>(a) << 24);
    }
};
