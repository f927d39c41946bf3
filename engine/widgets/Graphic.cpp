/*
 * Combines a graphic's own colour with its tint and the fade groups at and above it.
 */
#include "engine/widgets/Graphic.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/RectMath.h"

Color Graphic::DrawColor() const {
    const float groups = Owner() ? FadeGroup::AlphaOf(*Owner()) : 1.0f;
    return {color.r * tint.r, color.g * tint.g, color.b * tint.b, color.a * tint.a * groups};
}

// Needs an owner, unlike DrawColor, which uses a group factor of 1 without one.
bool Graphic::HitTestLocal(Vec2 local) const { return RectMath::LocalRect(*Owner()).Contains(local); }

void Graphic::Configure(const LayoutProps& p) {
    color = p.ColorValue("color", color);
    raycastTarget = p.Bool("raycastTarget", raycastTarget);
}
