/*
 * Starts, steps and ends the tweens of a scene. The static helpers pack their arguments into
 * Params and hand them to Start, which queues a Running entry in added and returns a handle made
 * of the system and an id. Each Tick moves added into tweens, advances every live entry, writes
 * values through Apply and closes the last pass through Finish. Callbacks may start or cancel
 * tweens halfway through, so entries are flagged dead rather than erased, and Tick sweeps them out
 * at its end.
 */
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
    // Uses Find, not Of, so that destroying an object never creates a system.
    void OnDestroy() override {
        if (auto* system = TweenSystem::Find(GetScene())) system->Forget(*Owner());
    }
};

// --- Tween: the handle ---------------------------------------------------

namespace {
// Shared by the helpers that move an object property. It leaves hasFrom false, so the start value
// is read from the object later, unless From sets one.
Tween StartOn(Object& target, TweenSystem::Property property, Vec2 to, float seconds) {
    TweenSystem::Params params;
    params.target = &target;
    params.property = property;
    params.to = to;
    params.duration = seconds;
    return TweenSystem::Of(target.GetScene()).Start(std::move(params));
}
}  // namespace

Tween Tween::MoveLocal(Object& target, Vec2 to, float seconds) {
    return StartOn(target, TweenSystem::Property::LocalPosition, to, seconds);
}
Tween Tween::MoveLocalX(Object& target, float x, float seconds) {
    return StartOn(target, TweenSystem::Property::LocalX, {x, 0}, seconds);
}
Tween Tween::MoveLocalY(Object& target, float y, float seconds) {
    // The target travels in x even for a vertical move: Apply reads v.x for every single-number
    // property, LocalY included.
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

// Leaves property at its default, Property::Value. The owner is stored as target just to tie the
// tween to its lifetime; the stepped number goes to apply alone.
Tween Tween::Value(Object& owner, float from, float to, float seconds, std::function<void(float)> apply) {
    TweenSystem::Params params;
    params.target = &owner;
    params.from = {from, 0};
    params.hasFrom = true;
    params.to = {to, 0};
    params.duration = seconds;
    params.apply = std::move(apply);
    return TweenSystem::Of(owner.GetScene()).Start(std::move(params));
}

// With no target there is no TweenLink and no object whose cancellation reaches this tween. It
// runs until it completes, is cancelled through its handle, or the system is destroyed.
Tween Tween::Value(Scene& scene, float from, float to, float seconds, std::function<void(float)> apply) {
    TweenSystem::Params params;
    params.from = {from, 0};
    params.hasFrom = true;
    params.to = {to, 0};
    params.duration = seconds;
    params.apply = std::move(apply);
    return TweenSystem::Of(scene).Start(std::move(params));
}

int Tween::Cancel(Object& target, bool complete) {
    auto* system = TweenSystem::Find(target.GetScene());
    return system ? system->CancelTarget(target, complete) : 0;
}

bool Tween::IsTweening(const Object& target) {
    auto* system = TweenSystem::Find(target.GetScene());
    return system && system->IsTweening(target);
}

// The entry is looked up by id on each call, because the lists move their elements as they grow
// and a kept pointer would go stale. An empty handle, or one whose tween is dead, changes nothing
// and still returns itself, so chains keep working.
template <class F>
Tween& Tween::Edit(F&& edit) {
    if (system)
        if (auto* r = system->FindRunning(id)) edit(r->params);
    return *this;
}

using Params = TweenSystem::Params;
Tween& Tween::SetEase(Ease ease) { return Edit([&](Params& s) { s.ease = ease; }); }
Tween& Tween::SetDelay(float seconds) { return Edit([&](Params& s) { s.delay = std::max(0.0f, seconds); }); }
Tween& Tween::SetLoops(int count, TweenLoop loop) {
    return Edit([&](Params& s) {
        // Any negative count becomes -1 for endless, and 0 becomes 1, so a tween makes at least
        // one pass.
        s.loops = count < 0 ? -1 : std::max(1, count);
        s.loopType = loop;
    });
}
Tween& Tween::SetSnapping(bool on) { return Edit([&](Params& s) { s.snapping = on; }); }
Tween& Tween::From(float value) {
    return Edit([&](Params& s) {
        // Both axes are filled so that a uniform scale starts evenly; single-number properties
        // ignore y.
        s.from = {value, value};
        s.hasFrom = true;
    });
}
Tween& Tween::From(Vec2 value) {
    return Edit([&](Params& s) {
        s.from = value;
        s.hasFrom = true;
    });
}
Tween& Tween::OnUpdate(std::function<void(float)> fn) { return Edit([&](Params& s) { s.onUpdate = std::move(fn); }); }
Tween& Tween::OnComplete(std::function<void()> fn) { return Edit([&](Params& s) { s.onComplete = std::move(fn); }); }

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
    // The hook's lambda captures this, so it must not outlive the system.
    GetScene().RemoveHook(hook);
    tweens.clear();
    added.clear();
}

Tween TweenSystem::Start(Params params) {
    static TweenId nextId = 1;  // unique across scenes, so a stale handle never hits another tween
    // One link per object is enough, since Forget drops all the tweens of its target.
    if (params.target && !params.target->GetComponent<TweenLink>()) params.target->AddComponent<TweenLink>();
    // A Value tween has no property to read a start from, and its target may be null. Forcing
    // hasFrom keeps Tick and Finish from trying; without an explicit from it starts at 0.
    if (params.property == Property::Value) params.hasFrom = true;
    params.duration = std::max(0.0f, params.duration);
    Running r;
    r.id = nextId++;
    r.params = std::move(params);
    added.push_back(std::move(r));
    GetScene().RequestFrame();  // started after this frame's tick (a draw hook): it still plays next frame
    return Tween(this, added.back().id);
}

// Dead entries are skipped, so a cancelled tween counts as gone at once although it stays in its
// list until the next sweep. The pointer holds only until that list changes.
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
            if (!r.dead && r.params.target == &target) return true;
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
        // The entry, along with whatever its callbacks captured, stays until the next Tick erases
        // it.
        r->dead = true;
    }
    return true;
}

int TweenSystem::CancelTarget(const Object& target, bool complete) {
    // Ids are gathered first because completing a tween runs callbacks that can grow added during
    // the walk. Tweens those callbacks start on the same target are not in the list and survive.
    std::vector<TweenId> ids;
    for (auto* list : {&tweens, &added})
        for (auto& r : *list)
            if (!r.dead && r.params.target == &target) ids.push_back(r.id);
    int n = 0;
    for (TweenId id : ids) n += Cancel(id, complete);  // a completion callback may have cancelled the rest
    return n;
}

// Flags without calling Finish, so no callback runs and no later step touches the target pointer.
void TweenSystem::Forget(const Object& target) {
    for (auto* list : {&tweens, &added})
        for (auto& r : *list)
            if (r.params.target == &target) r.dead = true;
}

void TweenSystem::Apply(Running& r, float eased) {
    const Params& s = r.params;
    Vec2 v = Lerp(s.from, s.to, eased);
    if (s.snapping) v = Round(v);
    // Value tweens leave before the target is dereferenced, as theirs may be null.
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
    // Set before any callback, so that one which cancels or queries this tween finds it ended and
    // cannot finish it twice.
    r.dead = true;
    // A tween completed before its first step has not read its start yet. An even ping-pong ends
    // there, so it is read now.
    if (!r.started && !r.params.hasFrom && r.params.target) {
        r.params.from = TweenTargets::Read(*r.params.target, r.params.property);
        r.started = true;
    }
    // An even number of ping-pong passes ends where it began.
    const bool endsAtStart = r.params.loopType == TweenLoop::PingPong && r.params.loops > 0 && r.params.loops % 2 == 0;
    Apply(r, endsAtStart ? 0.0f : 1.0f);
    if (r.params.onUpdate) r.params.onUpdate(endsAtStart ? 0.0f : 1.0f);
    if (callBack && r.params.onComplete) {
        auto fn = std::move(r.params.onComplete);  // the callback may start tweens that reallocate the lists
        fn();
    }
}

void TweenSystem::Tick(float dt) {
    // Tweens started before this tick join it; those started inside it wait for the next.
    for (auto& r : added) tweens.push_back(std::move(r));
    added.clear();
    // Counted after the merge and without dead entries, so a system holding only cancelled tweens
    // asks for no more frames.
    if (Count() > 0) GetScene().RequestFrame();  // a live tween moves something (or waits out its delay) each frame
    // Start appends to added, so tweens does not grow during this loop.
    const size_t count = tweens.size();
    for (size_t i = 0; i < count; ++i) {
        if (tweens[i].dead) continue;
        tweens[i].elapsed += dt;
        if (tweens[i].elapsed + EPSILON < tweens[i].params.delay) continue;
        if (!tweens[i].started) {
            Running& r = tweens[i];
            if (!r.params.hasFrom) r.params.from = TweenTargets::Read(*r.params.target, r.params.property);
            r.started = true;
        }
        // Whole passes this frame (loops keep their overshoot, like timers).
        for (int guard = 0; guard < 1000 && !tweens[i].dead; ++guard) {
            Running& r = tweens[i];
            const double active = r.elapsed - r.params.delay;
            const bool backwards = r.params.loopType == TweenLoop::PingPong && r.pass % 2 == 1;
            if (r.params.duration <= 0 || active + EPSILON >= r.params.duration) {
                // With loops = 3 this holds at pass 2, the third pass; with -1 it never does.
                const bool last = r.params.loops >= 0 && r.pass + 1 >= r.params.loops;
                if (last) {
                    Finish(r, true);
                    break;
                }
                Apply(r, backwards ? 0.0f : 1.0f);
                ++tweens[i].pass;
                if (tweens[i].params.duration <= 0) break;  // an endless zero-length loop steps once a frame
                // Only the duration is taken off, so the delay stays inside elapsed and is not
                // waited out again on later passes.
                tweens[i].elapsed -= tweens[i].params.duration;
                continue;
            }
            const float t = static_cast<float>(active / r.params.duration);
            // A backward pass feeds 1 - t to the same curve and so retraces the forward path;
            // onUpdate then sees progress fall from 1 to 0.
            const float eased = Evaluate(r.params.ease, backwards ? 1 - t : t);
            Apply(r, eased);
            if (tweens[i].params.onUpdate) {
                auto fn = tweens[i].params.onUpdate;  // may start tweens; keep our own copy
                fn(eased);
            }
            break;
        }
    }
    // Erasing waits until here because the loop works by index.
    std::erase_if(tweens, [](const Running& r) { return r.dead; });
}
