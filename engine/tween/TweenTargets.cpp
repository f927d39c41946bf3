/*
 * Maps each tween property to the place on an object where its value lives. Alpha goes to a
 * FadeGroup if there is one, otherwise to a Graphic's colour, in the same order for reading and
 * writing. World positions are handed on to RectMath, and the local ones are read straight from
 * the object's rect.
 */
#include "engine/tween/TweenTargets.h"

#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/RectMath.h"

namespace TweenTargets {

float GetAlpha(const Object& o) {
    if (auto* group = o.GetComponent<FadeGroup>()) return group->alpha;
    if (auto* graphic = o.GetComponent<Graphic>()) return graphic->color.a;
    return 1;
}

void SetAlpha(Object& o, float alpha) {
    if (auto* group = o.GetComponent<FadeGroup>()) {
        group->alpha = alpha;
    } else if (auto* graphic = o.GetComponent<Graphic>()) {
        graphic->color.a = alpha;
    }
}

Vec2 GetWorldPosition(const Object& o) { return RectMath::WorldPosition(o); }

void SetWorldPosition(Object& o, Vec2 world) { RectMath::SetWorldPosition(o, world); }

Vec2 Read(const Object& o, TweenSystem::Property property) {
    using P = TweenSystem::Property;
    switch (property) {
        case P::LocalPosition: return o.rect.anchoredPosition;
        case P::LocalX: return {o.rect.anchoredPosition.x, 0};
        case P::LocalY: return {o.rect.anchoredPosition.y, 0};
        case P::WorldPosition: return GetWorldPosition(o);
        case P::Scale: return o.rect.localScale;
        case P::Rotation: return {o.rect.rotation, 0};
        case P::Alpha: return {GetAlpha(o), 0};
        // Value names no field of the object, so it ends in the zero vector below.
        case P::Value: break;
    }
    return {};
}

}  // namespace TweenTargets
