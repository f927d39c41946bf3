/*
 * Scales, blends and tints whole images. Resample and CompositeOver unpack texels to premultiplied
 * floats with Load, do their sums there and return to straight alpha through Store; Tint
 * multiplies the stored bytes directly. CompositeOver and Tint change an image in place and end
 * with Touch, so its version moves on, while Resample builds a new one.
 */
#include "engine/image/PixelOps.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
struct Premul {
    float r = 0, g = 0, b = 0, a = 0;
};

// Red sits in the low byte and alpha in the high one, matching Pixels::Pack. Red 255 at alpha 128
// loads as r of about 0.5.
Premul Load(uint32_t c) {
    const float a = (c >> 24) / 255.f;
    return {(c & 0xFF) / 255.f * a, ((c >> 8) & 0xFF) / 255.f * a, ((c >> 16) & 0xFF) / 255.f * a, a};
}

// Undoes Load, rounding to the nearest byte. Nearly zero alpha leaves early as clear black, which
// keeps the divisions below away from zero.
uint32_t Store(Premul p) {
    if (p.a <= 1e-6f) return 0;
    auto byte = [](float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); };
    return Pixels::Pack(byte(p.r / p.a), byte(p.g / p.a), byte(p.b / p.a), byte(p.a));
}
}  // namespace

namespace {
// Taps of one output sample along one axis: a box over the covered source
// texels when shrinking, the two nearest when growing.
struct Taps {
    std::vector<int> first;        // per output sample: index of its first tap in `index`/`weight`
    std::vector<int> index;
    std::vector<float> weight;
};

Taps AxisTaps(int srcSize, int outSize) {
    Taps t;
    const float scale = static_cast<float>(srcSize) / outSize;
    for (int o = 0; o < outSize; ++o) {
        t.first.push_back(static_cast<int>(t.index.size()));
        if (scale >= 1) {
            // Output o covers source span a..b, and each texel weighs its share of it. From 5
            // texels to 2 the scale is 2.5: output 0 takes texels 0 and 1 at 0.4 and half of texel
            // 2 at 0.2, summing to 1.
            const float a = o * scale, b = a + scale;
            for (int i = static_cast<int>(a); i < std::min(static_cast<int>(std::ceil(b)), srcSize); ++i) {
                const float w = std::min(b, i + 1.f) - std::max(a, static_cast<float>(i));
                if (w <= 0) continue;
                t.index.push_back(i);
                t.weight.push_back(w / scale);
            }
        } else {
            // Lines up texel centres, clamped at the edges. From 2 texels to 4, output 1 lands on
            // 0.25 and mixes texels 0 and 1 as 0.75 and 0.25; output 3 would land on 1.25 and is
            // held at 1.
            const float f = std::clamp((o + 0.5f) * scale - 0.5f, 0.f, srcSize - 1.f);
            const int i = static_cast<int>(f);
            const float frac = f - i;
            t.index.push_back(i);
            t.weight.push_back(1 - frac);
            t.index.push_back(std::min(i + 1, srcSize - 1));
            t.weight.push_back(frac);
        }
    }
    // A closing entry, so that first[o + 1] also ends the taps of the last output.
    t.first.push_back(static_cast<int>(t.index.size()));
    return t;
}
}  // namespace

Pixels Resample(const Pixels& src, int width, int height) {
    // A size below 1 becomes 1, and an empty source gives a clear image of that size.
    Pixels out(std::max(width, 1), std::max(height, 1));
    if (src.width <= 0 || src.height <= 0) return out;
    // Separable: rows first, then columns, in premultiplied floats so
    // transparent texels lend no colour to their neighbours.
    std::vector<Premul> pre(src.rgba.size());
    for (size_t i = 0; i < pre.size(); ++i) pre[i] = Load(src.rgba[i]);
    const Taps tx = AxisTaps(src.width, out.width), ty = AxisTaps(src.height, out.height);
    std::vector<Premul> rows(static_cast<size_t>(out.width) * src.height);
    for (int y = 0; y < src.height; ++y) {
        const Premul* in = &pre[static_cast<size_t>(y) * src.width];
        Premul* row = &rows[static_cast<size_t>(y) * out.width];
        for (int x = 0; x < out.width; ++x) {
            Premul acc;
            for (int k = tx.first[x]; k < tx.first[x + 1]; ++k) {
                const Premul& p = in[tx.index[k]];
                const float w = tx.weight[k];
                acc.r += p.r * w;
                acc.g += p.g * w;
                acc.b += p.b * w;
                acc.a += p.a * w;
            }
            row[x] = acc;
        }
    }
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            Premul acc;
            for (int k = ty.first[y]; k < ty.first[y + 1]; ++k) {
                const Premul& p = rows[static_cast<size_t>(ty.index[k]) * out.width + x];
                const float w = ty.weight[k];
                acc.r += p.r * w;
                acc.g += p.g * w;
                acc.b += p.b * w;
                acc.a += p.a * w;
            }
            out.At(x, y) = Store(acc);
        }
    return out;
}

void CompositeOver(Pixels& dst, const Pixels& src, int ox, int oy, float opacity) {
    // Both loops visit just the overlap: with oy = -3 the first source row used is 3.
    for (int y = std::max(0, -oy); y < src.height && y + oy < dst.height; ++y)
        for (int x = std::max(0, -ox); x < src.width && x + ox < dst.width; ++x) {
            Premul s = Load(src.At(x, y));
            if (s.a <= 0) continue;
            s = {s.r * opacity, s.g * opacity, s.b * opacity, s.a * opacity};
            uint32_t& d = dst.At(x + ox, y + oy);
            const Premul b = Load(d);
            // The share of the backdrop that still shows. Opaque white at opacity 0.5 over opaque
            // black gives 0.5 + 0 * 0.5, stored as 128, with alpha back at 1.
            const float k = 1 - s.a;
            d = Store({s.r + b.r * k, s.g + b.g * k, s.b + b.b * k, s.a + b.a * k});
        }
    dst.Touch();
}

void Tint(Pixels& p, Color c) {
    for (uint32_t& t : p.rgba) {
        const float r = (t & 0xFF) * c.r, g = ((t >> 8) & 0xFF) * c.g, b = ((t >> 16) & 0xFF) * c.b, a = (t >> 24) * c.a;
        t = Pixels::Pack(static_cast<uint8_t>(r + 0.5f), static_cast<uint8_t>(g + 0.5f), static_cast<uint8_t>(b + 0.5f),
                         static_cast<uint8_t>(a + 0.5f));
    }
    p.Touch();
}
