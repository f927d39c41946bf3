#pragma once
// A CPU-side RGBA image (8 bits a channel, straight alpha, rows top to
// bottom). Sprites, rasterised text and scratch covers all are Pixels; a
// renderer uploads one again only when its version changes, and then only
// the box that changed since the version it holds, when the last few
// Touch(box) calls tell it (a scratch stroke changes a brush's width).
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct RectI {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // half-open pixel box
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
    RectI Union(const RectI& o) const {  // the box around both; an empty side is ignored
        if (Empty()) return o;
        if (o.Empty()) return *this;
        return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
    }
    long long Area() const { return Empty() ? 0 : static_cast<long long>(x1 - x0) * (y1 - y0); }
};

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
    void Touch() { Touch({0, 0, width, height}); }           // after changing any pixels
    void Touch(const RectI& changed);                        // after changing only the pixels in this box
    // The box holding every pixel changed since `seen` (a version this image
    // had); the whole image when that is further back than the record, or
    // when a version was set without Touch. Empty when nothing changed.
    RectI ChangedSince(uint64_t seen) const;

    static constexpr uint32_t Pack(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        return static_cast<uint32_t>(r) | (static_cast<uint32_t>(g) << 8) | (static_cast<uint32_t>(b) << 16) |
               (static_cast<uint32_t>(a) << 24);
    }

private:
    static constexpr size_t KEPT_CHANGES = 8;
    struct Change {
        uint64_t version = 0;  // the version this change produced
        RectI box;
    };
    std::array<Change, KEPT_CHANGES> changes{};  // by version % KEPT_CHANGES
};

inline void Pixels::Touch(const RectI& changed) {
    ++version;
    const RectI box{std::max(changed.x0, 0), std::max(changed.y0, 0), std::min(changed.x1, width),
                    std::min(changed.y1, height)};
    changes[version % KEPT_CHANGES] = {version, box};
}

inline RectI Pixels::ChangedSince(uint64_t seen) const {
    const RectI whole{0, 0, width, height};
    if (seen >= version) return {};
    if (version - seen > KEPT_CHANGES) return whole;
    RectI box;
    for (uint64_t v = seen + 1; v <= version; ++v) {
        const Change& c = changes[v % KEPT_CHANGES];
        if (c.version != v) return whole;
        box = box.Union(c.box);
    }
    return box;
}
