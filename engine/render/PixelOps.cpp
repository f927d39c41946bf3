/*
 * Scales, blends and tints packed 8-bit images on the CPU. Resample and CompositeOver turn texels
 * into premultiplied floats with Load, do their sums there and return through Store, which keeps
 * the hidden colour of transparent texels from bleeding into edges. Tint multiplies the stored
 * bytes directly.
 */
#include "engine/render/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Red is in the lowest byte and alpha in the highest. Full red at alpha 128 loads as r = a =
// 0.502.
Premul Load(uint32_t c) {
    const float a = (c >> 24) / 255.f;
    return {(c & 0xFF) / 255.f * a, ((c >> 8) & 0xFF) / 255.f * a, ((c >> 16) & 0xFF) / 255.f * a, a};
}

uint32_t Store(Premul p) {
    // Guards the divisions by alpha below; a texel this clear is stored as 0 and loses its colour.
    if (p.a <= 1e-6f) return 0;
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return Pixels::Pack(byte(p.r / p.a), byte(p.g / p.a), byte(p.b / p.a), byte(p.a));
}
}  // namespace

Pixels Resample(const Pixels& src, int width, int height) {
    Pixels out(std::max(width, 1), std::max(height, 1));
    if (src.width <= 0 || src.height <= 0) return out;
    const float sx = static_cast<float>(src.width) / out.width, sy = static_cast<float>(src.height) / out.height;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Premul acc;
            // The box filter needs both axes to shrink or stay equal; if either one grows, both
            // are interpolated instead.
            if (sx >= 1 && sy >= 1) {
                // box: average every source texel under this output pixel, weighted by coverage
                const float x0 = x * sx, x1 = x0 + sx, y0 = y * sy, y1 = y0 + sy;
                float total = 0;
                // From 3 texels to 2, sx is 1.5: output 0 spans 0..1.5 and takes texel 0 with
                // weight 1 and texel 1 with weight 0.5. The min stops a rounded-up edge from
                // reading past the last row.
                for (int j = static_cast<int>(y0); j < std::min(static_cast<int>(std::ceil(y1)), src.height); ++j) {
                    const float wy = std::min(y1, j + 1.f) - std::max(y0, static_cast<float>(j));
                    for (int i = static_cast<int>(x0); i < std::min(static_cast<int>(std::ceil(x1)), src.width); ++i) {
                        const float w = wy * (std::min(x1, i + 1.f) - std::max(x0, static_cast<float>(i)));
                        const Premul p = Load(src.At(i, j));
                        acc.r += p.r * w;
                        acc.g += p.g * w;
                        acc.b += p.b * w;
                        acc.a += p.a * w;
                        total += w;
                    }
                }
                if (total > 0) acc = {acc.r / total, acc.g / total, acc.b / total, acc.a / total};
            } else {
                // Texel centres lie at half positions. From 2 texels to 4, output 1 lands at 1.5 *
                // 0.5 - 0.5 = 0.25, three parts texel 0 to one part texel 1; output 0 would land
                // at -0.25 and is clamped to the edge.
                const float fx = std::clamp((x + 0.5f) * sx - 0.5f, 0.f, src.width - 1.f);
                const float fy = std::clamp((y + 0.5f) * sy - 0.5f, 0.f, src.height - 1.f);
                const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
                const int ix1 = std::min(ix + 1, src.width - 1), iy1 = std::min(iy + 1, src.height - 1);
                const float tx = fx - ix, ty = fy - iy;
                const Premul p[4] = {Load(src.At(ix, iy)), Load(src.At(ix1, iy)), Load(src.At(ix, iy1)), Load(src.At(ix1, iy1))};
                const float w[4] = {(1 - tx) * (1 - ty), tx * (1 - ty), (1 - tx) * ty, tx * ty};
                for (int k = 0; k < 4; ++k) {
                    acc.r += p[k].r * w[k];
                    acc.g += p[k].g * w[k];
                    acc.b += p[k].b * w[k];
                    acc.a += p[k].a * w[k];
                }
            }
            out.At(x, y) = Store(acc);
        }
    return out;
}

void CompositeOver(Pixels& dst, const Pixels& src, int ox, int oy, float opacity) {
    // A negative offset skips the source rows or columns that fall outside dst: oy = -3 starts at
    // source row 3.
    for (int y = std::max(0, -oy); y < src.height && y + oy < dst.height; ++y)
        for (int x = std::max(0, -ox); x < src.width && x + ox < dst.width; ++x) {
            Premul s = Load(src.At(x, y));
            if (s.a <= 0) continue;
            // Colour is premultiplied, so opacity has to scale all four channels, not alpha alone.
            s = {s.r * opacity, s.g * opacity, s.b * opacity, s.a * opacity};
            uint32_t& d = dst.At(x + ox, y + oy);
            const Premul b = Load(d);
            const float k = 1 - s.a;
            d = Store({s.r + b.r * k, s.g + b.g * k, s.b + b.b * k, s.a + b.a * k});
        }
    dst.Touch();
}

void Tint(Pixels& p, Color c) {
    for (uint32_t& t : p.rgba) {
        // Alpha is not multiplied into the colour here, so each channel scales on its own; factors
        // within 0..1 keep the products in byte range, as 200 * 0.5 = 100.
        const float r = (t & 0xFF) * c.r, g = ((t >> 8) & 0xFF) * c.g, b = ((t >> 16) & 0xFF) * c.b, a = (t >> 24) * c.a;
        t = Pixels::Pack(static_cast<uint8_t>(r + 0.5f), static_cast<uint8_t>(g + 0.5f), static_cast<uint8_t>(b + 0.5f),
                         static_cast<uint8_t>(a + 0.5f));
    }
    p.Touch();
}
