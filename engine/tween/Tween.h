#pragma once
// Tweens: a property of an object moved from where it is to a target over a
// duration, shaped by an easing curve, on game time.
//
//     Tween::Scale(*panel, 0, 0.2f).OnComplete([this] { CloseScreen(); });
//     Tween::MoveLocalY(*reel, y, 4).SetEase(Ease::Flashing).SetSnapping(true);
//     Tween::Fade(*tooltip, 1, 0.2f);
//     Tween::Value(*bar, bar->Value(), next, 0.2f, [bar](float v) { bar->SetValue(v); });
//
// Every scene has one TweenSystem (a component on its root, made on first
// use) that advances all its tweens in the Animate stage of the frame. A
// tween started during a frame takes its first step in the next frame; its
// start value is read when its delay has passed, so chained tweens begin
// from where the previous one ended. On completion the end value is set
// exactly, then the completion callback runs. Tweens of a destroyed object
// vanish with it, without callbacks.
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"
#include "engine/tween/Ease.h"

class Object;
class Scene;
class TweenSystem;

using TweenId = uint64_t;  // 0 is never a tween

enum class TweenLoop {
    Restart,   // each pass runs from the start value again
    PingPong,  // passes alternate forwards and backwards
};

// A handle to one tween: setters apply to the tween while it lives and do
// nothing once it has ended.
class Tween {
public:
    Tween() = default;

    // Local position: the rectangle's anchoredPosition (parent units).
    static Tween MoveLocal(Object& target, Vec2 to, float seconds);
    static Tween MoveLocalX(Object& target, float x, float seconds);
    static Tween MoveLocalY(Object& target, float y, float seconds);
    // World position: the pivot in canvas units (through the parents' placement).
    static Tween Move(Object& target, Vec2 worldTo, float seconds);
    static Tween Scale(Object& target, Vec2 to, float seconds);        // local scale, per axis
    static Tween Scale(Object& target, float uniform, float seconds);  // local scale, both axes alike
    static Tween Rotate(Object& target, float degrees, float seconds); // to this local rotation, not by it
    // Alpha: the object's FadeGroup; without one, its Image's or Text's colour alpha.
    static Tween Fade(Object& target, float alpha, float seconds);
    // A number handed to `apply` every step; cancelled with `owner`.
    static Tween Value(Object& owner, float from, float to, float seconds, std::function<void(float)> apply);
    static Tween Value(Scene& scene, float from, float to, float seconds, std::function<void(float)> apply);

    static int Cancel(Object& target, bool complete = false);  // every tween of target; complete: jump to the end and call back
    static bool IsTweening(const Object& target);                  // some tween of target is pending or running

    Tween& SetEase(Ease ease);                      // the curve; Linear unless set
    Tween& SetDelay(float seconds);                 // wait before starting (the start value is read after it)
    Tween& SetLoops(int count, TweenLoop loop = TweenLoop::Restart);  // passes in all; -1 forever (no completion)
    Tween& SetSnapping(bool on);                    // positions and values rounded to whole units
    Tween& From(float value);                       // start here instead of the current value
    Tween& From(Vec2 value);                        // the same, for position and scale tweens
    Tween& OnUpdate(std::function<void(float eased)> fn);  // after each step, with the eased progress
    Tween& OnComplete(std::function<void()> fn);    // once, after the end value is set

    TweenId Id() const { return id; }
    bool IsAlive() const;                           // still pending or running
    bool Cancel(bool complete = false);             // true when it was alive

private:
    friend class TweenSystem;
    Tween(TweenSystem* s, TweenId i) : system(s), id(i) {}
    template <class F> Tween& Edit(F&& edit);
    TweenSystem* system = nullptr;
    TweenId id = 0;
};

// The per-scene runner. Games rarely touch it; Tween's helpers find it.
class TweenSystem final : public Component {
public:
    enum class Property { LocalPosition, LocalX, LocalY, WorldPosition, Scale, Rotation, Alpha, Value };

    struct Params {
        Object* target = nullptr;       // moved object, or the owner of a Value tween (may be null)
        Property property = Property::Value;
        Vec2 to{};
        Vec2 from{};
        bool hasFrom = false;           // Value tweens always have one
        float duration = 0;
        float delay = 0;
        Ease ease = Ease::Linear;
        int loops = 1;
        TweenLoop loopType = TweenLoop::Restart;
        bool snapping = false;
        std::function<void(float)> apply;        // Value tweens
        std::function<void(float)> onUpdate;
        std::function<void()> onComplete;
    };

    static TweenSystem& Of(Scene& scene);        // made on first use
    static TweenSystem* Find(Scene& scene);      // null when the scene has none yet

    Tween Start(Params params);                  // joins at the next tick; what Tween's helpers call
    bool Cancel(TweenId id, bool complete = false);              // true when it was alive; complete: end value and callback
    int CancelTarget(const Object& target, bool complete = false);  // how many of target's tweens were cancelled
    bool IsAlive(TweenId id) const;              // still pending or running
    bool IsTweening(const Object& target) const; // some tween of target is pending or running
    size_t Count() const;                        // live tweens, for tests and diagnostics

    void OnCreate() override;
    void OnDestroy() override;

private:
    friend class Tween;
    friend class TweenLink;
    struct Running {
        TweenId id;
        Params params;
        double elapsed = 0;     // seconds since the tween's first step, delay included
        int pass = 0;           // loops completed
        bool started = false;   // start value read
        bool dead = false;
    };
    Running* FindRunning(TweenId id);
    const Running* FindRunning(TweenId id) const;
    void Tick(float dt);
    void Apply(Running& r, float eased);
    void Finish(Running& r, bool callBack);
    void Forget(const Object& target);           // the object is being destroyed

    Fresh<std::vector<Running>> tweens;
    Fresh<std::vector<Running>> added;           // started during this frame; join at the next tick
    Fresh<uint64_t> hook{0};
};
