/*
 * Draws quads into a CPU pixel buffer in call order, each blended over what is already there.
 * RasterQuad cuts a quad down to a box of candidate pixels and inverts its axes to turn a pixel
 * centre into a position on the quad. It then fills with a flat colour or samples the picture,
 * whose texels pass through the tint and Blend. Pixels are 32-bit words, red in the lowest byte
 * and alpha in the highest. Drawing is bounded by the target's limit alone, so that limit must lie
 * inside the buffer.
 */
#include "engine/render/SoftwareRaster.h"

#include <algorithm>
#include <cmath>

namespace {
inline uint8_t ToByte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// dst over: straight-alpha source onto an opaque destination.
inline uint32_t Blend(uint32_t dst, uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    if (a == 0) return dst;
    if (a >= 255) return r | (g << 8) | (b << 16) | 0xFF000000u;
    const uint32_t ia = 255 - a;
    const uint32_t dr = dst & 0xFF, dg = (dst >> 8) & 0xFF, db = (dst >> 16) & 0xFF;
    // x / 255, rounded, without a division (exact for 0 .. 255 * 255)
    auto div255 = [](uint32_t x) { x += 128; return (x + (x >> 8)) >> 8; };
    // Each sum is at most 255 * 255, the range div255 covers, because a + ia = 255. Red 200 at
    // alpha 128 over red 100: 25600 + 12700 = 38300, which gives 150.
    const uint32_t orr = div255(r * a + dr * ia);
    const uint32_t og = div255(g * a + dg * ia);
    const uint32_t ob = div255(b * a + db * ia);
    return orr | (og << 8) | (ob << 16) | 0xFF000000u;
}

struct Tint {
    uint32_t r, g, b, a;  // 0..256 multipliers (256 = unchanged)
    bool identity;
};

inline void BlendTexel(uint32_t& dst, uint32_t texel, const Tint& t) {
    uint32_t r = texel & 0xFF, g = (texel >> 8) & 0xFF, b = (texel >> 16) & 0xFF, a = texel >> 24;
    if (!t.identity) {
        r = (r * t.r) >> 8;
        g = (g * t.g) >> 8;
        b = (b * t.b) >> 8;
        a = (a * t.a) >> 8;
    }
    dst = Blend(dst, r, g, b, a);
}

// Mixes the four nearest texels. x = 3.25 becomes 2.75 after the half-texel shift, so ix = 2 and
// wx = 192: a quarter of texel 2, three quarters of texel 3. The source rectangle must not be
// empty, or the clamps have no valid range.
inline uint32_t Bilinear(const Pixels& p, float x, float y, int sx0, int sy0, int sx1, int sy1) {
    // x, y in texel space with centres at +0.5; clamp to the source rectangle
    x -= 0.5f;
    y -= 0.5f;
    const int ix = static_cast<int>(std::floor(x)), iy = static_cast<int>(std::floor(y));
    const float fx = x - ix, fy = y - iy;
    // Neighbours are held inside the source rectangle, so its edge texels repeat and nothing
    // beside it in a shared picture leaks in.
    const int x0 = std::clamp(ix, sx0, sx1 - 1), x1 = std::clamp(ix + 1, sx0, sx1 - 1);
    const int y0 = std::clamp(iy, sy0, sy1 - 1), y1 = std::clamp(iy + 1, sy0, sy1 - 1);
    const uint32_t c00 = p.At(x0, y0), c10 = p.At(x1, y0), c01 = p.At(x0, y1), c11 = p.At(x1, y1);
    const uint32_t wx = static_cast<uint32_t>(fx * 256), wy = static_cast<uint32_t>(fy * 256);
    if ((c00 & c10 & c01 & c11) >> 24 == 0xFF) {
        // all opaque (most of every picture): a plain weighted average, weights summing to 65536
        const uint32_t w00 = (256 - wx) * (256 - wy), w10 = wx * (256 - wy), w01 = (256 - wx) * wy, w11 = wx * wy;
        auto ch = [&](int shift) {
            return ((((c00 >> shift) & 0xFF) * w00 + ((c10 >> shift) & 0xFF) * w10 + ((c01 >> shift) & 0xFF) * w01 +
                     ((c11 >> shift) & 0xFF) * w11 + 32768) >> 16);
        };
        return ch(0) | (ch(8) << 8) | (ch(16) << 16) | 0xFF000000u;
    }
    // Interpolate premultiplied so transparent texels do not bleed their colour in.
    uint32_t out[4] = {0, 0, 0, 0};
    const uint32_t w[4] = {(256 - wx) * (256 - wy), wx * (256 - wy), (256 - wx) * wy, wx * wy};
    const uint32_t c[4] = {c00, c10, c01, c11};
    uint32_t alphaSum = 0;
    for (int k = 0; k < 4; ++k) {
        const uint32_t a = c[k] >> 24;
        // Dropping 8 bits of the weight keeps the colour sums within 32 bits. Half opaque red and
        // half clear gives wa = 128 * 255 = 32640, so the result is full red at alpha 128, not a
        // darkened red.
        const uint32_t wa = (w[k] >> 8) * a;  // weight * alpha, <= 256*255
        out[0] += (c[k] & 0xFF) * wa;
        out[1] += ((c[k] >> 8) & 0xFF) * wa;
        out[2] += ((c[k] >> 16) & 0xFF) * wa;
        alphaSum += wa;
    }
    // No visible texel contributes; leaving here also avoids dividing by zero below.
    if (alphaSum == 0) return 0;
    const uint32_t a = (alphaSum + 128) >> 8;  // 0..255
    const float inv = 1.0f / static_cast<float>(alphaSum);
    auto ch = [&](uint32_t v) { return std::min(255u, static_cast<uint32_t>(static_cast<float>(v) * inv + 0.5f)); };
    return ch(out[0]) | (ch(out[1]) << 8) | (ch(out[2]) << 16) | (std::min(a, 255u) << 24);
}
}  // namespace

// The colour's alpha is ignored: the area is written opaque, as Blend expects of its destination.
void ClearRect(Pixels& target, const RectI& box, Color color) {
    const uint32_t c = Pixels::Pack(ToByte(color.r), ToByte(color.g), ToByte(color.b), 255);
    for (int y = std::max(box.y0, 0); y < std::min(box.y1, target.height); ++y)
        std::fill(&target.At(std::max(box.x0, 0), y), &target.At(0, y) + std::min(box.x1, target.width), c);
}

// Rounds outwards to include partly covered pixels: with density 1.5 and no offset, x from 1 to 2
// maps to 1.5 to 3 and gives pixels 1 and 2. A rectangle outside the limit yields an empty box, so
// callers must test for it.
RectI ToPixelBox(const RasterTarget& t, const RectF& r) {
    RectI box{static_cast<int>(std::floor(t.offset.x + r.x * t.density)),
              static_cast<int>(std::floor(t.offset.y + r.y * t.density)),
              static_cast<int>(std::ceil(t.offset.x + r.Right() * t.density)),
              static_cast<int>(std::ceil(t.offset.y + r.Bottom() * t.density))};
    box.x0 = std::max(box.x0, t.limit.x0);
    box.y0 = std::max(box.y0, t.limit.y0);
    box.x1 = std::min(box.x1, t.limit.x1);
    box.y1 = std::min(box.y1, t.limit.y1);
    return box;
}

void RasterQuad(const RasterTarget& t, const DrawQuad& q) {
    if (q.color.a <= 0) return;
    // The clip rounds to whole pixels (pixel centres inside the clip are drawn).
    const RectF clip = q.clip;
    RectI box = ToPixelBox(t, q.Bounds().Intersect(clip));
    {
        // ToPixelBox rounds outwards, which would let a clip edge at 10.6 admit pixel 10. Rounding
        // to nearest starts it at 11, and two clips sharing that edge meet there without overlap
        // or gap.
        const RectI cb{static_cast<int>(std::lround(t.offset.x + clip.x * t.density)),
                       static_cast<int>(std::lround(t.offset.y + clip.y * t.density)),
                       static_cast<int>(std::lround(t.offset.x + clip.Right() * t.density)),
                       static_cast<int>(std::lround(t.offset.y + clip.Bottom() * t.density))};
        box.x0 = std::max(box.x0, cb.x0);
        box.y0 = std::max(box.y0, cb.y0);
        box.x1 = std::min(box.x1, cb.x1);
        box.y1 = std::min(box.y1, cb.y1);
    }
    if (box.Empty()) return;
    Pixels& dst = *t.pixels;

    // Output pixel -> (u, v) in 0..1 over the quad: invert [axisX axisY] (in output pixels).
    const Vec2 o{t.offset.x + q.origin.x * t.density, t.offset.y + q.origin.y * t.density};
    const Vec2 ax = q.axisX * t.density, ay = q.axisY * t.density;
    const float det = ax.x * ay.y - ax.y * ay.x;
    // A quad squashed to a line or a point covers no area and has no inverse.
    if (std::fabs(det) < 1e-6f) return;
    // For an unrotated quad 100 by 50 pixels, det = 5000, so iux = 50 / 5000 = 0.01 and ivy =
    // 0.02: u and v each run from 0 to 1 across it.
    const float iux = ay.y / det, iuy = -ay.x / det;  // du per +1 px in x, in y
    const float ivx = -ax.y / det, ivy = ax.x / det;

    // Scaling by 256 lets the >> 8 in BlendTexel leave a full channel unchanged: 255 * 256 >> 8 =
    // 255. A component of 0.5 becomes 128 and turns 255 into 127.
    const Tint tint{static_cast<uint32_t>(std::clamp(q.color.r, 0.f, 1.f) * 256),
                    static_cast<uint32_t>(std::clamp(q.color.g, 0.f, 1.f) * 256),
                    static_cast<uint32_t>(std::clamp(q.color.b, 0.f, 1.f) * 256),
                    static_cast<uint32_t>(std::clamp(q.color.a, 0.f, 1.f) * 256),
                    q.color.r >= 1 && q.color.g >= 1 && q.color.b >= 1 && q.color.a >= 1};

    if (!q.pixels) {
        const uint32_t r = ToByte(q.color.r), g = ToByte(q.color.g), b = ToByte(q.color.b), a = ToByte(q.color.a);
        for (int y = box.y0; y < box.y1; ++y) {
            const float cy = y + 0.5f - o.y;
            for (int x = box.x0; x < box.x1; ++x) {
                const float cx = x + 0.5f - o.x;
                const float u = cx * iux + cy * iuy, v = cx * ivx + cy * ivy;
                if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
                uint32_t& d = dst.At(x, y);
                d = Blend(d, r, g, b, a);
            }
        }
        return;
    }

    const Pixels& src = *q.pixels;
    const int sx0 = std::clamp(static_cast<int>(q.source.x), 0, src.width);
    const int sy0 = std::clamp(static_cast<int>(q.source.y), 0, src.height);
    const int sx1 = std::clamp(static_cast<int>(std::ceil(q.source.Right())), sx0, src.width);
    const int sy1 = std::clamp(static_cast<int>(std::ceil(q.source.Bottom())), sy0, src.height);
    // Sampling clamps to sx1 - 1 and sy1 - 1, which must not fall below sx0 and sy0.
    if (sx1 <= sx0 || sy1 <= sy0) return;
    const float texPerPxX = q.source.w / std::hypot(ax.x, ax.y);
    const float texPerPxY = q.source.h / std::hypot(ay.x, ay.y);
    // 1:1, unrotated: whole texels land on whole pixels, so copy without filtering.
    const bool direct = q.AxisAligned() && std::fabs(texPerPxX - 1) < 1e-3f && std::fabs(texPerPxY - 1) < 1e-3f &&
                        ax.x > 0 && ay.y > 0;
    if (q.AxisAligned() && ax.x > 0 && ay.y > 0) {
        // Unrotated (the usual case): each row is one span, walked with a running texel x.
        const float dtx = q.source.w / ax.x, dty = q.source.h / ay.y;
        // Starts at the first column whose centre, x + 0.5, is at or past the left edge: 10.3
        // gives 10, 10.6 gives 11. The end uses the same formula, so a quad starting at this one's
        // right edge takes over at that pixel.
        const int xs = std::max(box.x0, static_cast<int>(std::ceil(o.x - 0.5f)));
        const int xe = std::min(box.x1, static_cast<int>(std::ceil(o.x + ax.x - 0.5f)));
        const int ys = std::max(box.y0, static_cast<int>(std::ceil(o.y - 0.5f)));
        const int ye = std::min(box.y1, static_cast<int>(std::ceil(o.y + ay.y - 0.5f)));
        if (xs >= xe || ys >= ye) return;
        for (int y = ys; y < ye; ++y) {
            const float ty = q.source.y + (y + 0.5f - o.y) * dty;
            uint32_t* row = &dst.At(0, y);
            float tx = q.source.x + (xs + 0.5f - o.x) * dtx;
            if (direct) {
                // Truncating picks the texel under the pixel centre; the clamp absorbs the small
                // drift of a tx built by repeated addition.
                const uint32_t* texRow = src.rgba.data() + static_cast<size_t>(std::clamp(static_cast<int>(ty), sy0, sy1 - 1)) * src.width;
                for (int x = xs; x < xe; ++x, tx += dtx)
                    BlendTexel(row[x], texRow[std::clamp(static_cast<int>(tx), sx0, sx1 - 1)], tint);
            } else {
                for (int x = xs; x < xe; ++x, tx += dtx) BlendTexel(row[x], Bilinear(src, tx, ty, sx0, sy0, sx1, sy1), tint);
            }
        }
        return;
    }
    // Rotated, skewed or mirrored: the box also holds pixels off the quad, so each centre is
    // mapped back and tested.
    for (int y = box.y0; y < box.y1; ++y) {
        const float cy = y + 0.5f - o.y;
        uint32_t* row = &dst.At(0, y);
        for (int x = box.x0; x < box.x1; ++x) {
            const float cx = x + 0.5f - o.x;
            const float u = cx * iux + cy * iuy, v = cx * ivx + cy * ivy;
            if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
            const float tx = q.source.x + u * q.source.w, ty = q.source.y + v * q.source.h;
            uint32_t texel;
            if (direct) {
                texel = src.At(std::clamp(static_cast<int>(tx), sx0, sx1 - 1), std::clamp(static_cast<int>(ty), sy0, sy1 - 1));
            } else {
                texel = Bilinear(src, tx, ty, sx0, sy0, sx1, sy1);
            }
            BlendTexel(row[x], texel, tint);
        }
    }
}
