/*
 * Runs the frame loop and the life cycle of the components in one object tree. RunFrame and
 * Advance both end in Step, which moves the clock and then goes through its stages in a fixed
 * order. Register puts created components in live, and the show step queues them in pendingStart;
 * the fixed and frame hooks reach just those that are shown and started. Destroys are queued and
 * carried out in FlushDestroys, before drawing, so component pointers held during the earlier
 * stages stay usable.
 */
#include "engine/scene/Scene.h"

#include <algorithm>
#include <cassert>
#include <limits>

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"

namespace {
Scene* currentScene = nullptr;

// Hide and retire a whole subtree: OnHide top-down, then OnDestroy children first.
void MarkSubtree(Object* o, std::vector<Object*>& out) {
    // Parents come before their children, so a forward walk of out goes top-down and a reverse
    // walk meets children first.
    out.push_back(o);
    for (auto& c : o->Children()) MarkSubtree(c.get(), out);
}
}  // namespace

Scene::Scene(std::unique_ptr<TimeSource> src) : source(std::move(src)) {
    lastSourceTime = source->Now();
    root = Object::Detached(*this, "Root");
    // The root has no parent to adopt it, so it is marked live by hand; objects added below it
    // then attach at once.
    root->attached = true;
    currentScene = this;
}

Scene::~Scene() {
    tearingDown = true;
    // Everything still alive leaves the scene through the normal destroy path.
    for (auto& c : root->children) c->Destroy();
    // The root itself is not destroyed, so its components are queued one by one.
    for (auto& c : root->components) QueueDestroy(c.get());
    FlushDestroys();
    root.reset();
    // Cleared last, so hooks run during teardown still find this scene, and left alone if a newer
    // scene has taken its place.
    if (currentScene == this) currentScene = nullptr;
}

Scene* Scene::Current() { return currentScene; }

Object* Scene::CreateObject(std::string name, Object* parent) {
    return (parent ? parent : root.get())->AddChild(std::move(name));
}

Scene::HookHandle Scene::AddHook(Stage stage, std::function<void(float)> fn) {
    hooks.push_back(Hook{nextHook, stage, std::move(fn), false});
    return nextHook++;
}

// Just flags the hook, so a hook may remove itself while running; RunHooks erases it after its
// loop.
void Scene::RemoveHook(HookHandle handle) {
    for (auto& h : hooks)
        if (h.handle == handle) h.removed = true;
}

void Scene::RunHooks(Stage stage, float dt) {
    for (size_t i = 0; i < hooks.size(); ++i)  // index loop: a hook may add hooks
        if (hooks[i].stage == stage && !hooks[i].removed) {
            // Called through a copy, because a hook that adds another can move the stored ones
            // while it runs.
            auto fn = hooks[i].fn;
            fn(dt);
        }
    std::erase_if(hooks, [](const Hook& h) { return h.removed; });
}

ManualTimeSource* Scene::Manual() { return dynamic_cast<ManualTimeSource*>(source.get()); }

void Scene::RunFrame() {
    const double now = source->Now();
    // A gap longer than MAX_FRAME is cut to it and the rest is dropped, not caught up later, since
    // lastSourceTime moves on to now in full.
    const double dt = std::min(now - lastSourceTime, MAX_FRAME);
    lastSourceTime = now;
    Step(std::max(dt, 0.0));
}

void Scene::Advance(double seconds, double frame) {
    assert(frame > 0 && "Advance needs a positive frame length");
    double left = seconds;
    // Advance(1.0, 0.3) steps 0.3, 0.3, 0.3 and 0.1. The tolerance stops rounding residue from
    // causing one more tiny step.
    while (left > 1e-9) {
        const double dt = std::min(frame, left);
        if (auto* manual = Manual()) {
            manual->Advance(dt);
            // Keeps the next RunFrame from counting this time again.
            lastSourceTime = manual->Now();
        }
        Step(dt);
        left -= dt;
    }
}

bool Scene::FrameRequested() const {
    return frameRequested || !pendingStart.empty() || routines.WantsNextFrame() || MainThread::Pending() > 0;
}

double Scene::SecondsToNextDue() const {
    const double due = std::min(timers.NextDue(), routines.NextWake());
    // An overdue time gives 0, and infinity means that nothing is waiting.
    return due == std::numeric_limits<double>::infinity() ? due : std::max(0.0, due - clock.time);
}

void Scene::Step(double dt) {
    // Cleared first, so a request made during this step survives for the next frame.
    frameRequested = false;
    clock.deltaTime = static_cast<float>(dt);
    clock.time += dt;
    ++clock.frameCount;
    timers.SetNow(clock.time);
    routines.BeginFrame(clock.time, clock.frameCount);

    // 1. input
    MainThread::Drain();
    RunHooks(Stage::Input, clock.deltaTime);

    // 2. start: OnStart may show more components, which start in the same pass
    for (int pass = 0; pass < 64 && !pendingStart.empty(); ++pass) {
        // Taken out of the member so that OnStart can queue more while the batch runs. Anything
        // left after 64 passes waits for the next frame, which stops an endless chain from hanging
        // this one.
        auto batch = std::move(pendingStart);
        pendingStart.clear();
        for (Component* c : batch)
            if (!c->destroyed && c->shown && !c->started) {
                c->started = true;
                c->OnStart();
            }
    }

    // 3. fixed steps
    fixedAccumulator += dt;
    // Time left over is carried on: a frame of 2.5 fixed steps runs two, and the remaining half
    // counts towards the next frame. The tolerance lets a step run when rounding leaves the sum
    // just short.
    while (fixedAccumulator >= Clock::FIXED_STEP - 1e-9) {
        fixedAccumulator -= Clock::FIXED_STEP;
        clock.fixedTime += Clock::FIXED_STEP;
        // Copied because a hook may create components, which changes live. The flags are tested
        // again for each one, as an earlier hook may have hidden it.
        const auto snapshot = live;
        for (Component* c : snapshot)
            if (c->shown && c->started && !c->destroyed) c->OnFixedStep();
    }

    // 4. frame hooks
    {
        const auto snapshot = live;
        for (Component* c : snapshot)
            if (c->shown && c->started && !c->destroyed) c->OnFrame(clock.deltaTime);
    }

    // 5. timers and routines
    timers.Tick(clock.time);
    routines.Tick();

    // 6. tweens and animators
    RunHooks(Stage::Animate, clock.deltaTime);

    // 7. deferred destroys
    FlushDestroys();

    // 8. draw
    RunHooks(Stage::Draw, clock.deltaTime);
}

void Scene::Register(Component* c) {
    c->created = true;
    // A component refused its instance never enters live and gets no OnCreate; its whole object is
    // queued for destruction.
    if (!c->ClaimInstance()) {
        c->inert = true;
        c->owner->Destroy();
        return;
    }
    // Listed before OnCreate, so components created inside that hook come after this one.
    live.push_back(c);
    c->OnCreate();
}

void Scene::QueueStart(Component* c) { pendingStart.push_back(c); }

void Scene::QueueDestroy(Object* o) { destroyObjects.push_back(o); }

void Scene::QueueDestroy(Component* c) {
    for (const Object* o = c->owner; o; o = o->parent)
        if (o->destroying) return;  // goes with its object
    // Objects are kept from being queued twice by their destroying flag; components need this
    // search.
    if (std::find(destroyComponents.begin(), destroyComponents.end(), c) == destroyComponents.end())
        destroyComponents.push_back(c);
}

void Scene::FlushDestroys() {
    auto retire = [&](Component* c) {
        // A component can be reached both from the component queue and through its object, and
        // must be retired once.
        if (c->destroyed) return;
        if (c->shown) {
            c->shown = false;
            routines.StopOwner(c);
            if (!c->inert) c->OnHide();
        }
        c->destroyed = true;
        timers.CancelOwner(c);
        // Repeated because OnHide may have started new routines.
        routines.StopOwner(c);
        // Inert components had no OnCreate and hold no instance, so there is nothing to undo.
        if (c->created && !c->inert) {
            c->OnDestroy();
            c->ReleaseInstance();
        }
    };

    // Hooks run below may queue more destroys, and each pass takes what the one before it left.
    for (int pass = 0; pass < 64 && (!destroyObjects.empty() || !destroyComponents.empty()); ++pass) {
        auto comps = std::move(destroyComponents);
        destroyComponents.clear();
        for (Component* c : comps) retire(c);

        auto objects = std::move(destroyObjects);
        destroyObjects.clear();
        // Only the top-most destroyed objects are freed; their subtrees go with them.
        std::vector<Object*> roots;
        for (Object* o : objects) {
            bool covered = false;
            // If A and its child B are both queued, B is covered and A alone becomes a root;
            // releasing B as well would touch freed memory.
            for (const Object* a = o->parent; a; a = a->parent)
                if (a->destroying) covered = true;
            if (!covered && std::find(roots.begin(), roots.end(), o) == roots.end()) roots.push_back(o);
        }
        for (Object* r : roots) {
            std::vector<Object*> tree;
            MarkSubtree(r, tree);
            // Marks the descendants too, so a hook that calls Destroy on one of them cannot queue
            // a pointer that is about to be freed.
            for (Object* o : tree) o->destroying = true;
            for (Object* o : tree)  // hide top-down
                for (size_t i = 0; i < o->components.size(); ++i) {
                    Component* c = o->components[i].get();
                    if (c->shown && !c->destroyed) {
                        c->shown = false;
                        routines.StopOwner(c);
                        if (!c->inert) c->OnHide();
                    }
                }
            for (auto it = tree.rbegin(); it != tree.rend(); ++it)  // destroy children first
                for (size_t i = 0; i < (*it)->components.size(); ++i) retire((*it)->components[i].get());
        }

        // Forget the retired before freeing anything.
        std::erase_if(live, [](Component* c) { return c->destroyed; });
        std::erase_if(pendingStart, [](Component* c) { return c->destroyed; });
        // Must come before the roots are released, since an owner may lie inside one of those
        // subtrees.
        for (Component* c : comps) {
            auto& list = c->owner->components;
            std::erase_if(list, [&](const std::unique_ptr<Component>& p) { return p.get() == c; });
        }
        for (Object* r : roots) {
            if (r == root.get()) continue;
            r->parent->Release(r);  // unique_ptr returned and dropped: frees the subtree
        }
    }
}
