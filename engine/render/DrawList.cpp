#include "engine/render/DrawList.h"

#include <algorithm>

RectF RectF::Intersect(const RectF& o) const {
    const float l = std::max(x, o.x), t = std::max(y, o.y);
    const float r = std::min(Right(), o.Right()), b = std::min(Bottom(), o.Bottom());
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
    float l = p[0].x, r = p[0].x, t = p[0].y, b = p[0].y;
    for (const Vec2& q : p) {
        l = std::min(l, q.x);
        r = std::max(r, q.x);
        t = std::min(t, q.y);
        b = std::max(b, q.y);
    }
    return {l, t, r - l, b - t};
}

bool DrawQuad::SameAs(const DrawQuad& o) const {
    return pixels == o.pixels && version == o.version && source == o.source && origin == o.origin &&
           axisX == o.axisX && axisY == o.axisY && color == o.color && clip == o.clip;
}
