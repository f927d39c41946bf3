/*
 * Paints opaque foil covers pixel by pixel and resamples sprite images to a cover's size. Make
 * searches a small cache of painted templates first; on a miss Paint builds the picture and a copy
 * goes to the front of the cache. Scaled does not touch that cache. Both raise a width or height
 * below 1 to 1, so the result has at least one pixel.
 */
#include "engine/scratch/ScratchFoil.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <string>

#include "engine/core/Math.h"

namespace {
struct Rgb {
    float r, g, b;
};

struct Palette {
    Rgb top, bottom, sheen, ring;
};

constexpr Palette SILVER{{214, 216, 224}, {158, 161, 172}, {255, 255, 255}, {120, 124, 136}};
constexpr Palette GOLD{{246, 206, 96}, {196, 142, 38}, {255, 246, 200}, {150, 100, 20}};

uint32_t Hash(uint32_t x, uint32_t y) {
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    return h ^ (h >> 15);
}

// Clamping comes before the cast because converting an out-of-range float to an integer is
// undefined; adding 0.5 rounds to nearest, and 255.5 still truncates to 255.
uint8_t Clamp8(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 255.0f) + 0.5f); }

// A soft bump: 1 at the centre of a band, 0 beyond `halfWidth` of it.
float Band(float phase, float halfWidth) {
    const float d = (phase - std::floor(phase) - 0.5f) / halfWidth;
    const float k = std::max(0.0f, 1 - d * d);
    return k * k;
}

Pixels Paint(const Palette& p, int w, int h) {
    Pixels out(w, h);
    // Coins on a staggered grid, sized to the cover so small covers still show a few.
    const float spacing = std::max(40.0f, std::min(w, h) / 3.5f);
    // For a 350 by 700 cover the spacing is 100, so the rings lie at radius 30 and 22.2. Ring and
    // rim stay within half a spacing of the centre, so a pixel needs to test only the coin of its
    // own cell.
    const float coinR = spacing * 0.3f;
    const float rim = std::max(1.5f, coinR * 0.12f);
    const float diag = static_cast<float>(w) + h * 0.6f;
    for (int y = 0; y < h; ++y) {
        const float v = h > 1 ? static_cast<float>(y) / (h - 1) : 0;
        const Rgb base{Lerp(p.top.r, p.bottom.r, v), Lerp(p.top.g, p.bottom.g, v), Lerp(p.top.b, p.bottom.b, v)};
        const int row = static_cast<int>(std::floor(y / spacing));
        // Odd rows shift by half a spacing. The floor below, unlike truncation, handles pixels
        // left of the shift: with spacing 100, x = 20 falls in cell -1, whose coin is centred at 0
        // and shows as a half.
        const float offset = (row % 2) ? spacing * 0.5f : 0;
        for (int x = 0; x < w; ++x) {
            // s runs from 0 at the top left to just under 1 at the bottom right; the broad band
            // peaks near 0.25 and 0.96, the narrow one near 0.68.
            const float s = (x + y * 0.6f) / diag;
            float light = 0.55f * Band(s * 1.4f + 0.15f, 0.22f) + 0.25f * Band(s * 1.4f + 0.55f, 0.08f);
            float ring = 0;
            // Nearest coin centre on this row's grid.
            const float cx = (std::floor((x - offset) / spacing) + 0.5f) * spacing + offset;
            const float cy = (row + 0.5f) * spacing;
            const float d = std::hypot(x - cx, y - cy);
            const float inner = coinR * 0.74f;  // a coin's raised edge: an outer and a thinner inner ring
            if (std::fabs(d - coinR) < rim) {
                ring = 1 - std::fabs(d - coinR) / rim;
            } else if (std::fabs(d - inner) < rim * 0.6f) {
                ring = 0.6f * (1 - std::fabs(d - inner) / (rim * 0.6f));
            } else if (d < coinR - rim) {
                light += 0.06f * (1 - (y - cy + coinR) / (2 * coinR));  // a faint emboss, lit from above
            }
            const float grain = static_cast<float>(Hash(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) & 15) - 7.5f;
            auto channel = [&](float b, float sheen, float ringC) {
                // With b 214, sheen 255 and light 0.5 this gives 234.5; a full ring of 120 then
                // pulls it 18% of the way, to about 213.9.
                float c = b + (sheen - b) * light;
                c += (ringC - c) * ring * 0.18f;
                return Clamp8(c + grain);
            };
            out.At(x, y) = Pixels::Pack(channel(base.r, p.sheen.r, p.ring.r), channel(base.g, p.sheen.g, p.ring.g),
                                        channel(base.b, p.sheen.b, p.ring.b), 255);
        }
    }
    return out;
}

struct Cached {
    std::string style;
    Pixels pixels;
};
std::deque<Cached>& Cache() {
    static std::deque<Cached> cache;  // main thread only, like everything that builds covers
    return cache;
}
constexpr size_t CACHE_SIZE = 4;      // main and prize covers of a card, with room to spare
}  // namespace

namespace ScratchFoil {

Pixels Make(std::string_view style, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    const std::string key = style == "gold" ? "gold" : "silver";
    auto& cache = Cache();
    for (auto& c : cache)
        if (c.style == key && c.pixels.width == width && c.pixels.height == height) {
            Pixels copy = c.pixels;
            copy.version = 1;
            return copy;
        }
    Pixels painted = Paint(key == "gold" ? GOLD : SILVER, width, height);
    cache.push_front({key, painted});
    // Entries leave in the order they were painted, since a hit does not move its entry to the
    // front.
    if (cache.size() > CACHE_SIZE) cache.pop_back();
    return painted;
}

Pixels Scaled(const Pixels& src, int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    Pixels out(width, height);
    if (src.width <= 0 || src.height <= 0) return out;
    auto channel = [](uint32_t c, int shift) { return static_cast<float>((c >> shift) & 0xFF); };
    for (int y = 0; y < height; ++y) {
        // Maps pixel centre to pixel centre: scaling 2 rows to 4 gives -0.25, 0.25, 0.75 and 1.25,
        // with the ends clamped to 0 and 1. Being non-negative, sy can be truncated to find the
        // upper row.
        const float sy = std::clamp((y + 0.5f) * src.height / height - 0.5f, 0.0f, src.height - 1.0f);
        const int y0 = static_cast<int>(sy);
        const int y1 = std::min(y0 + 1, src.height - 1);
        const float fy = sy - y0;
        for (int x = 0; x < width; ++x) {
            const float sx = std::clamp((x + 0.5f) * src.width / width - 0.5f, 0.0f, src.width - 1.0f);
            const int x0 = static_cast<int>(sx);
            const int x1 = std::min(x0 + 1, src.width - 1);
            const float fx = sx - x0;
            const uint32_t a = src.At(x0, y0), b = src.At(x1, y0), c = src.At(x0, y1), d = src.At(x1, y1);
            uint8_t ch[4];
            for (int k = 0; k < 4; ++k) {
                const int shift = 8 * k;
                const float top = Lerp(channel(a, shift), channel(b, shift), fx);
                const float bottom = Lerp(channel(c, shift), channel(d, shift), fx);
                ch[k] = Clamp8(Lerp(top, bottom, fy));
            }
            out.At(x, y) = Pixels::Pack(ch[0], ch[1], ch[2], ch[3]);
        }
    }
    return out;
}

}  // namespace ScratchFoil
