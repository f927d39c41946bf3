#pragma once
// The properties tweens and animation clips write, read and written the same
// way by both, so a clip and a tween on one object agree on what "alpha" is.
#include "engine/core/Math.h"
#include "engine/tween/Tween.h"

class Object;

namespace TweenTargets {
float GetAlpha(const Object& o);             // its FadeGroup's alpha, else its Image/Text colour alpha, else 1
void SetAlpha(Object& o, float alpha);       // the same place GetAlpha reads; nothing when o has neither
Vec2 GetWorldPosition(const Object& o);      // the pivot in canvas units
void SetWorldPosition(Object& o, Vec2 world);
Vec2 Read(const Object& o, TweenSystem::Property property);  // the current value (x only for scalars)
}  // namespace TweenTargets
