#pragma once
// The scene owns the object tree, the clock, timers, routines and the frame.
// One frame runs, in this order:
//
//   1. input       main-thread queue, then the Input stage hooks
//   2. start       OnStart of every component shown since the last frame
//   3. fixed steps OnFixedStep, once per 0.02 s of game time elapsed
//   4. frame hooks OnFrame(dt) of every shown component, in creation order
//   5. timers, then routines
//   6. animation   the Animate stage hooks (tweens, animators)
//   7. destroy     deferred destroys run OnHide/OnDestroy and free objects
//   8. draw        the Draw stage hooks (renderers)
//
// Every walk runs over a snapshot, so components may be added, shown,
// hidden or destroyed from inside any step.
//
// Between frames a window may sleep: a system with work in progress (a
// running tween, a playing clip) calls RequestFrame() during the frame, and
// SecondsToNextDue() says when the next timer or routine wait falls due.
#include <functional>
#include <memory>
#include <vector>

#include "engine/scene/Object.h"
#include "engine/time/Clock.h"
#include "engine/time/Routine.h"
#include "engine/time/Timers.h"

class Scene {
public:
    enum class Stage { Input, Animate, Draw };
    using HookHandle = uint64_t;
    static constexpr double MAX_FRAME = 0.25;  // longest frame RunFrame takes: a stall never replays seconds of fixed steps

    explicit Scene(std::unique_ptr<TimeSource> source = std::make_unique<RealTimeSource>());
    ~Scene();  // destroys the whole tree: every component gets OnHide/OnDestroy
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    static Scene* Current();                 // the most recently created live scene (the game's one)

    Object& Root() { return *root; }
    Object* Find(std::string_view path) { return root->Find(path); }  // from the root
    Object* CreateObject(std::string name, Object* parent = nullptr);  // attached; under root when no parent

    const Clock& GetClock() const { return clock; }
    double SourceNow() const { return source->Now(); }  // the time source's monotonic seconds: uncapped by MAX_FRAME, untouched by the device's wall clock
    Timers& GetTimers() { return timers; }
    Routines& GetRoutines() { return routines; }

    HookHandle AddHook(Stage stage, std::function<void(float dt)> fn);  // engine systems: input, tweens, renderers
    void RemoveHook(HookHandle handle);

    void RunFrame();                         // one frame; dt from the time source
    void Step(double dt);                    // one frame of exactly dt seconds (the time source is not read)
    void Advance(double seconds, double frame = 1.0 / 60);  // tests: frames of `frame` until `seconds` passed
    ManualTimeSource* Manual();              // the manual source, or null for a real one

    void RequestFrame() { frameRequested = true; }  // during a frame: something moves, run the next one soon
    bool FrameRequested() const;             // after a frame: a request, a routine on NextFrame, queued starts or posts
    double SecondsToNextDue() const;         // game seconds to the next timer or routine wait; infinity when none

private:
    friend class Object;
    friend class Component;
    void Register(Component* c);
    void QueueStart(Component* c);
    void QueueDestroy(Object* o);
    void QueueDestroy(Component* c);
    void FlushDestroys();
    void RunHooks(Stage stage, float dt);

    struct Hook {
        HookHandle handle;
        Stage stage;
        std::function<void(float)> fn;
        bool removed;
    };

    std::unique_ptr<TimeSource> source;
    double lastSourceTime = 0;
    Clock clock;
    double fixedAccumulator = 0;
    Timers timers;
    Routines routines;
    std::unique_ptr<Object> root;
    std::vector<Component*> live;            // every created component, in creation order
    bool liveDirty = false;
    std::vector<Component*> pendingStart;
    std::vector<Object*> destroyObjects;
    std::vector<Component*> destroyComponents;
    std::vector<Hook> hooks;
    HookHandle nextHook = 1;
    bool tearingDown = false;
    bool frameRequested = false;             // cleared as each frame begins
};
