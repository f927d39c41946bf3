/*
 * Runs one tween on its owner from layout data. Configure validates the properties and stores
 * them, OnShow notes the current value and starts the tween, and OnHide cancels it and writes that
 * value back. Configure has to come before OnShow for its settings to count, since they are copied
 * into the tween there.
 */
#include "engine/tween/TweenPlayer.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/tween/TweenTargets.h"

void TweenPlayer::Configure(const LayoutProps& p) {
    using P = TweenSystem::Property;
    // Each read passes the current member as its default, so an absent key keeps the value already
    // set.
    property = p.Enum("property", property,
                      {{"position", P::LocalPosition}, {"position.x", P::LocalX}, {"position.y", P::LocalY},
                       {"scale", P::Scale}, {"rotation", P::Rotation}, {"alpha", P::Alpha}});
    const bool twoAxis = property == P::LocalPosition || property == P::Scale;
    if (!p.Has("to")) p.Fail("to", "is required: the value to tween to");
    const nlohmann::json& v = *p.Raw("to");
    if (v.is_number()) {
        if (property == P::LocalPosition) p.Fail("to", "must be [x, y] for \"position\"");
        const float f = p.Number("to", 0);
        // A single number means both axes for scale, so 1.2 becomes {1.2, 1.2}; other properties
        // use x alone.
        to = twoAxis ? Vec2{f, f} : Vec2{f, 0};
    } else {
        if (!twoAxis) p.Fail("to", "must be a number for this property");
        to = p.Vector("to", to);
    }
    duration = p.Number("duration", duration);
    if (duration < 0) p.Fail("duration", "must not be below 0");
    delay = p.Number("delay", delay);
    if (p.Has("ease")) {
        const std::string name = p.String("ease", "linear");
        const auto e = EaseFromName(name);
        // Fail must not return here, as the next line dereferences e.
        if (!e) p.Fail("ease", "is not a curve name: \"" + name + "\"");
        ease = *e;
    }
    loops = p.Int("loops", loops);
    loopType = p.Enum("loop", loopType, {{"restart", TweenLoop::Restart}, {"pingpong", TweenLoop::PingPong}});
}

void TweenPlayer::OnShow() {
    using P = TweenSystem::Property;
    // Read before any delay, whereas the tween reads its own start after it.
    start = TweenTargets::Read(*Owner(), property);
    TweenSystem::Params params;
    params.target = Owner();
    params.property = property;
    params.to = to;
    params.duration = duration;
    params.delay = delay;
    params.ease = ease;
    // Params goes straight to Start, bypassing SetLoops, so the same limits are applied here.
    params.loops = loops < 0 ? -1 : std::max(1, loops);
    params.loopType = loopType;
    if (property == P::LocalX || property == P::LocalY || property == P::Rotation || property == P::Alpha)
        params.to = {to.x, 0};
    tween = TweenSystem::Of(GetScene()).Start(std::move(params));
}

void TweenPlayer::OnHide() {
    // False when nothing was started or finite loops have run out; the property then stays as it
    // is.
    if (!tween.Cancel()) return;
    Object& o = *Owner();
    using P = TweenSystem::Property;
    switch (property) {  // back to the start, so showing again plays the same motion
        case P::LocalPosition: o.rect.anchoredPosition = start; break;
        case P::LocalX: o.rect.anchoredPosition.x = start.x; break;
        // Single-number properties keep their value in x, even for the vertical position.
        case P::LocalY: o.rect.anchoredPosition.y = start.x; break;
        case P::Scale: o.rect.localScale = start; break;
        case P::Rotation: o.rect.rotation = start.x; break;
        case P::Alpha: TweenTargets::SetAlpha(o, start.x); break;
        default: break;
    }
}
