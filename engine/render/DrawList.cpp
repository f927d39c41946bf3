/*
 * Rectangle geometry, plus the equality tests that let two frames be compared. Lists are compared
 * quad by quad in order, so the same quads in another order count as different.
 */
#include "engine/render/DrawList.h"

#include <algorithm>

RectF RectF::Intersect(const RectF& o) const {
    const float l = std::max(x, o.x), t = std::max(y, o.y);
    const float r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
    // Clamping turns a gap into zero size: spans 0..10 and 20..30 give l = 20, r = 10 and a width
    // of 0, not -10.
    return {l, t, std::max(0.f, r - l), std::max(0.f, b - t)};
}

RectF RectF::Union(const RectF& o) const {
    if (Empty()) return o;
    if (o.Empty()) return *this;
    const float l = std::min(x, o.x), t = std::min(y, o.y);
    return {l, t, std::max(Right(), o.Right()) - l, std::max(Bottom(), o.Bottom()) - t};
}

RectF DrawQuad::Bounds() const {
    const Vec2 p[4] = {origin, origin + axisX, origin + axisY, origin + axisX + axisY};
    const Extent e = BoundsOf(p);
    return {e.min.x, e.min.y, e.max.x - e.min.x, e.max.y - e.min.y};
}

bool DrawQuad::SameAs(const DrawQuad& o) const {
    // Images are compared by address, not content, so the version is what reveals an edit made in
    // place.
    return pixels == o.pixels && version == o.version && source == o.source && origin == o.origin &&
           axisX == o.axisX && axisY == o.axisY && color == o.color && clip == o.clip;
}

bool DrawList::SameAs(const DrawList& o) const {
    return clear == o.clear && std::equal(quads.begin(), quads.end(), o.quads.begin(), o.quads.end(),
                                          [](const DrawQuad& a, const DrawQuad& b) { return a.SameAs(b); });
}
