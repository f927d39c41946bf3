#pragma once
// A tween set up as data, for layouts: it starts when its object is shown
// and stops (putting the property back where it began) when hidden.
//
//   {"type": "TweenPlayer", "property": "scale", "to": 1.2, "duration": 0.7,
//    "ease": "inOutSine", "loops": -1, "loop": "pingpong"}
//
// Properties: "property" (position, position.x, position.y, scale,
// rotation, alpha), "to" (a number, or [x, y] for position and scale),
// "duration", "delay", "ease" (a curve name), "loops" (passes; -1 forever,
// the default), "loop" ("restart" or "pingpong").
#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayoutProps.h"
#include "engine/tween/Tween.h"

class TweenPlayer : public Component {
public:
    TweenSystem::Property property = TweenSystem::Property::Scale;
    Vec2 to{1, 1};
    float duration = 1;
    float delay = 0;
    Ease ease = Ease::Linear;
    int loops = -1;
    TweenLoop loopType = TweenLoop::PingPong;

    void Configure(const LayoutProps& p);
    bool IsPlaying() const { return tween.IsAlive(); }

    void OnShow() override;
    void OnHide() override;

private:
    Fresh<Tween> tween;                      // a copy plays its own
    Fresh<Vec2> start;
};
