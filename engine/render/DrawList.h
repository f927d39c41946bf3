#pragma once
// What one frame shows, as flat data: textured or solid quads in canvas
// units (1080 x 1920, y down), in painter's order, each with the axis-aligned
// clip rectangle it is masked by. Widgets are turned into a DrawList by
// DrawListBuilder; renderers only read it.
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/Math.h"
#include "engine/image/Pixels.h"

struct RectF {
    float x = 0, y = 0, w = 0, h = 0;
    constexpr bool operator==(const RectF&) const = default;
    float Right() const { return x + w; }
    float Bottom() const { return y + h; }
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + w && p.y < y + h; }
    RectF Intersect(const RectF& o) const;   // empty (w or h <= 0) when they do not overlap
    RectF Union(const RectF& o) const;       // the bounding rectangle of both; an empty side is ignored
};

struct DrawQuad {
    std::shared_ptr<const Pixels> pixels;  // null: a solid rectangle of `color`
    RectF source;                           // texels of `pixels` to show (whole image usually)
    Vec2 origin;                            // canvas position of the source's top-left corner
    Vec2 axisX;                             // canvas vector along the top edge (full width)
    Vec2 axisY;                             // canvas vector down the left edge (full height)
    Color color;                            // tint, alpha already multiplied by every fade above
    RectF clip;                             // canvas rectangle the quad is masked by
    uint64_t version = 0;                   // pixels->version when listed (0 for solid)

    bool AxisAligned() const { return axisX.y == 0 && axisY.x == 0; }
    RectF Bounds() const;                   // canvas bounding box of the quad, before clipping
    bool SameAs(const DrawQuad& o) const;   // draws exactly the same pixels as o
};

struct DrawList {
    std::vector<DrawQuad> quads;
    Color clear = Color::Rgb(0x1A0F3C);     // behind everything; also the letterbox bars
    void Clear() { quads.clear(); }
    bool SameAs(const DrawList& o) const;   // every quad and the clear colour alike: the frame would look the same
};
