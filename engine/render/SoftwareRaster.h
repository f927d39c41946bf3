#pragma once
// Draws DrawQuads into a CPU framebuffer: alpha blending (straight alpha,
// opaque target), tint, any affine quad (scaled, rotated), bilinear sampling
// where the picture is scaled and a direct copy where it maps 1:1.
#include "engine/image/Pixels.h"
#include "engine/render/DrawList.h"

struct RasterTarget {
    Pixels* pixels = nullptr;
    Vec2 offset;          // output pixel of canvas point (0, 0)
    float density = 1;    // output pixels per canvas unit
    RectI limit;          // only these pixels may change (a dirty rectangle)
};

void ClearRect(Pixels& target, const RectI& box, Color color);
void RasterQuad(const RasterTarget& target, const DrawQuad& quad);
RectI ToPixelBox(const RasterTarget& target, const RectF& canvasRect);  // covering pixels, cut to the limit
