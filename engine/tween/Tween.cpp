#include "engine/tween/Tween.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/tween/TweenTargets.h"

namespace {
constexpr double EPSILON = 1e-6;  // float frame times summed in double land a hair short of round durations

Vec2 Round(Vec2 v) { return {std::round(v.x), std::round(v.y)}; }
}  // namespace

// Rides on every tweened object so that the tweens of an object being
// destroyed are dropped before the object's memory goes. A copy (clone) is a
// fresh link with no tweens of its own.
class TweenLink final : public Component {
public:
    TweenLink() = default;
    TweenLink(const TweenLink& other) : Component(other) {}
    void OnDestroy() override {
        if (auto* system = TweenSystem::Find(GetScene())) system->Forget(*Owner());
    }
};

// --- Tween: the handle ---------------------------------------------------

namespace {
Tween StartOn(Object& target, TweenSystem::Property property, Vec2 to, float seconds) {
    TweenSystem::Spec spec;
    spec.target = &target;
    spec.property = property;
    spec.to = to;
    spec.duration = seconds;
    return TweenSystem::Of(target.GetScene()).Start(std::move(spec));
}
}  // namespace

Tween Tween::MoveLocal(Object& target, Vec2 to, float seconds) {
    return StartOn(target, TweenSystem::Property::LocalPosition, to, seconds);
}
Tween Tween::MoveLocalX(Object& target, float x, float seconds) {
    return StartOn(target, TweenSystem::Property::LocalX, {x, 0}, seconds);
}
Tween Tween::MoveLocalY(Object& target, float y, float seconds) {
    return StartOn(target, TweenSystem::Property::LocalY, {y, 0}, seconds);
}
Tween Tween::Move(Object& target, Vec2 worldTo, float seconds) {
    return StartOn(target, TweenSystem::Property::WorldPosition, worldTo, seconds);
}
Tween Tween::Scale(Object& target, Vec2 to, float seconds) {
    return StartOn(target, TweenSystem::Property::Scale, to, seconds);
}
Tween Tween::Scale(Object& target, float uniform, float seconds) {
    return StartOn(target, TweenSystem::Property::Scale, {uniform, uniform}, seconds);
}
Tween Tween::Rotate(Object& target, float degrees, float seconds) {
    return StartOn(target, TweenSystem::Property::Rotation, {degrees, 0}, seconds);
}
Tween Tween::Fade(Object& target, float alpha, float seconds) {
    return StartOn(target, TweenSystem::Property::Alpha, {alpha, 0}, seconds);
}

Tween Tween::Value(Object& owner, float from, float to, float seconds, std::function<void(float)> apply) {
    TweenSystem::Spec spec;
    spec.target = &owner;
    spec.from = {from, 0};
    spec.hasFrom = true;
    spec.to = {to, 0};
    spec.duration = seconds;
    spec.apply = std::move(apply);
    return TweenSystem::Of(owner.GetScene()).Start(std::move(spec));
}

Tween Tween::Value(Scene& scene, float from, float to, float seconds, std::function<void(float)> apply) {
    TweenSystem::Spec spec;
    spec.from = {from, 0};
    spec.hasFrom = true;
    spec.to = {to, 0};
    spec.duration = seconds;
    spec.apply = std::move(apply);
    return TweenSystem::Of(scene).Start(std::move(spec));
}

int Tween::Cancel(Object& target, bool complete) {
    auto* system = TweenSystem::Find(target.GetScene());
    return system ? system->CancelTarget(target, complete) : 0;
}

bool Tween::IsTweening(const Object& target) {
    auto* system = TweenSystem::Find(target.GetScene());
    return system && system->IsTweening(target);
}

template <class F>
Tween& Tween::Edit(F&& edit) {
    if (system)
        if (auto* r = system->FindRunning(id)) edit(r->spec);
    return *this;
}

using Spec = TweenSystem::Spec;
Tween& Tween::SetEase(Ease ease) { return Edit([&](Spec& s) { s.ease = ease; }); }
Tween& Tween::SetDelay(float seconds) { return Edit([&](Spec& s) { s.delay = std::max(0.0f, seconds); }); }
Tween& Tween::SetLoops(int count, TweenLoop loop) {
    return Edit([&](Spec& s) {
        s.loops = count < 0 ? -1 : std::max(1, count);
        s.loopType = loop;
    });
}
Tween& Tween::SetSnapping(bool on) { return Edit([&](Spec& s) { s.snapping = on; }); }
Tween& Tween::From(float value) {
    return Edit([&](Spec& s) {
        s.from = {value, value};
        s.hasFrom = true;
    });
}
Tween& Tween::From(Vec2 value) {
    return Edit([&](Spec& s) {
        s.from = value;
        s.hasFrom = true;
    });
}
Tween& Tween::OnUpdate(std::function<void(float)> fn) { return Edit([&](Spec& s) { s.onUpdate = std::move(fn); }); }
Tween& Tween::OnComplete(std::function<void()> fn) { return Edit([&](Spec& s) { s.onComplete = std::move(fn); }); }

bool Tween::IsAlive() const { return system && system->IsAlive(id); }
bool Tween::Cancel(bool complete) { return system && system->Cancel(id, complete); }

// --- TweenSystem ---------------------------------------------------------

TweenSystem* TweenSystem::Find(Scene& scene) { return scene.Root().GetComponent<TweenSystem>(); }

TweenSystem& TweenSystem::Of(Scene& scene) {
    if (auto* s = Find(scene)) return *s;
    return *scene.Root().AddComponent<TweenSystem>();
}

void TweenSystem::OnCreate() {
    hook = GetScene().AddHook(Scene::Stage::Animate, [this](float dt) { Tick(dt); });
}

void TweenSystem::OnDestroy() {
    GetScene().RemoveHook(hook);
    tweens.clear();
    added.clear();
}

Tween TweenSystem::Start(Spec spec) {
    static TweenId nextId = 1;  // unique across scenes, so a stale handle never hits another tween
    if (spec.target && !spec.target->GetComponent<TweenLink>()) spec.target->AddComponent<TweenLink>();
    if (spec.property == Property::Value) spec.hasFrom = true;
    spec.duration = std::max(0.0f, spec.duration);
    Running r;
    r.id = nextId++;
    r.spec = std::move(spec);
    added.push_back(std::move(r));
    return Tween(this, added.back().id);
}

TweenSystem::Running* TweenSystem::FindRunning(TweenId id) {
    for (auto* list : {&added, &tweens})
        for (auto& r : *list)
            if (r.id == id && !r.dead) return &r;
    return nullptr;
}

const TweenSystem::Running* TweenSystem::FindRunning(TweenId id) const {
    return const_cast<TweenSystem*>(this)->FindRunning(id);
}

bool TweenSystem::IsAlive(TweenId id) const { return FindRunning(id) != nullptr; }

bool TweenSystem::IsTweening(const Object& target) const {
    for (auto* list : {&added, &tweens})
        for (auto& r : *list)
            if (!r.dead && r.spec.target == &target) return true;
    return false;
}

size_t TweenSystem::Count() const {
    size_t n = 0;
    for (auto* list : {&added, &tweens})
        for (auto& r : *list) n += !r.dead;
    return n;
}

bool TweenSystem::Cancel(TweenId id, bool complete) {
    Running* r = FindRunning(id);
    if (!r) return false;
    if (complete) {
        Finish(*r, true);
    } else {
        r->dead = true;
    }
    return true;
}

int TweenSystem::CancelTarget(const Object& target, bool complete) {
    std::vector<TweenId> ids;
    for (auto* list : {&tweens, &added})
        for (auto& r : *list)
            if (!r.dead && r.spec.target == &target) ids.push_back(r.id);
    int n = 0;
    for (TweenId id : ids) n += Cancel(id, complete);  // a completion callback may have cancelled the rest
    return n;
}

void TweenSystem::Forget(const Object& target) {
    for (auto* list : {&tweens, &added})
        for (auto& r : *list)
            if (r.spec.target == &target) r.dead = true;
}

void TweenSystem::Apply(Running& r, float eased) {
    const Spec& s = r.spec;
    Vec2 v = Lerp(s.from, s.to, eased);
    if (s.snapping) v = Round(v);
    if (s.property == Property::Value) {
        if (s.apply) s.apply(v.x);
        return;
    }
    Object& o = *s.target;
    switch (s.property) {
        case Property::LocalPosition: o.rect.anchoredPosition = v; break;
        case Property::LocalX: o.rect.anchoredPosition.x = v.x; break;
        case Property::LocalY: o.rect.anchoredPosition.y = v.x; break;
        case Property::WorldPosition: TweenTargets::SetWorldPosition(o, v); break;
        case Property::Scale: o.rect.localScale = v; break;
        case Property::Rotation: o.rect.rotation = v.x; break;
        case Property::Alpha: TweenTargets::SetAlpha(o, v.x); break;
        case Property::Value: break;
    }
}

void TweenSystem::Finish(Running& r, bool callBack) {
    if (r.dead) return;
    r.dead = true;
    if (!r.started && !r.spec.hasFrom && r.spec.target) {
        r.spec.from = TweenTargets::Read(*r.spec.target, r.spec.property);
        r.started = true;
    }
    // An even number of ping-pong passes ends where it began.
    const bool endsAtStart = r.spec.loopType == TweenLoop::PingPong && r.spec.loops > 0 && r.spec.loops % 2 == 0;
    Apply(r, endsAtStart ? 0.0f : 1.0f);
    if (r.spec.onUpdate) r.spec.onUpdate(endsAtStart ? 0.0f : 1.0f);
    if (callBack && r.spec.onComplete) {
        auto fn = std::move(r.spec.onComplete);  // the callback may start tweens that reallocate the lists
        fn();
    }
}

void TweenSystem::Tick(float dt) {
    // Tweens started before this tick join it; those started inside it wait for the next.
    for (auto& r : added) tweens.push_back(std::move(r));
    added.clear();
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        if (tweens[i].dead) continue;
        tweens[i].elapsed += dt;
        if (tweens[i].elapsed + EPSILON < tweens[i].spec.delay) continue;
        if (!tweens[i].started) {
            Running& r = tweens[i];
            if (!r.spec.hasFrom) r.spec.from = TweenTargets::Read(*r.spec.target, r.spec.property);
            r.started = true;
        }
        // Whole passes this frame (loops keep their overshoot, like timers).
        for (int guard = 0; guard < 1000 && !tweens[i].dead; ++guard) {
            Running& r = tweens[i];
            const double active = r.elapsed - r.spec.delay;
            const bool backwards = r.spec.loopType == TweenLoop::PingPong && r.pass % 2 == 1;
            if (r.spec.duration <= 0 || active + EPSILON >= r.spec.duration) {
                const bool last = r.spec.loops >= 0 && r.pass + 1 >= r.spec.loops;
                if (last) {
                    Finish(r, true);
                    break;
                }
                Apply(r, backwards ? 0.0f : 1.0f);
                ++tweens[i].pass;
                if (tweens[i].spec.duration <= 0) break;  // an endless zero-length loop steps once a frame
                tweens[i].elapsed -= tweens[i].spec.duration;
                continue;
            }
            const float t = static_cast<float>(active / r.spec.duration);
            const float eased = Evaluate(r.spec.ease, backwards ? 1 - t : t);
            Apply(r, eased);
            if (tweens[i].spec.onUpdate) {
                auto fn = tweens[i].spec.onUpdate;  // may start tweens; keep our own copy
                fn(eased);
            }
            break;
        }
    }
    std::erase_if(tweens, [](const Running& r) { return r.dead; });
}
