#pragma once
// The base of every component. Life steps are called by the scene only, in
// this order for one component:
//
//   OnCreate   when it joins the scene tree (added to an attached object, or
//              its object's tree is attached / cloned / loaded)
//   OnShow     right after OnCreate if its object is active in the hierarchy
//              and the component enabled; again each time that becomes true
//   OnStart    once, at the start of the first frame in which it is shown
//   OnFixedStep()  every 0.02 s of game time while shown, before the frame hooks
//   OnFrame(dt)    every frame while shown
//   OnHide     each time it stops being shown (inactive object or ancestor,
//              disabled, or about to be destroyed)
//   OnDestroy  once, at the end of the frame in which it (or its object) was destroyed
//
// Timers and routines started through the helpers below belong to the
// component: routines stop when it is hidden or destroyed, timers when it is
// destroyed.
//
// Object::Clone copies a component with its implicit copy constructor, so
// the rule is in the members' types, and no component writes a copy
// constructor of its own:
//   - settings (what a layout, a builder or the game sets before it runs)
//     are plain members and come across;
//   - run-time state (what it finds, counts or builds while it runs:
//     references into the tree, progress, handles) is declared Fresh<T> and
//     starts again in the copy as in a new component;
//   - events, value events and Subscriptions start with no listeners.
// The copy is a fresh component, not yet created: its life steps run anew.
// (A singleton marks nothing: its copy is a second one, which runs nothing.)
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Fresh.h"
#include "engine/time/Routine.h"
#include "engine/time/Timers.h"

class Object;
class Scene;
struct Clock;

class Component {
public:
    virtual ~Component() = default;

    virtual void OnCreate() {}
    virtual void OnStart() {}
    virtual void OnShow() {}
    virtual void OnHide() {}
    virtual void OnFrame(float /*dt*/) {}
    virtual void OnFixedStep() {}
    virtual void OnDestroy() {}

    Object* Owner() const { return owner; }             // never null once added
    Scene& GetScene() const;
    const Clock& Time() const;                          // the scene's clock
    Object* Find(std::string_view path) const;          // child path from the owner, null when absent
    template <class T> T* GetComponent() const;         // another component of the same object

    bool IsEnabled() const { return enabled; }
    void SetEnabled(bool on);                           // shown = enabled and object active in hierarchy
    bool IsShown() const { return shown; }
    bool IsStarted() const { return started; }
    bool IsDestroyed() const { return destroyed; }
    void Destroy();                                     // this component only, at the end of the frame

    Timers::Handle Invoke(double seconds, std::function<void()> fn);                   // once, owned
    Timers::Handle InvokeRepeating(double first, double period, std::function<void()> fn);  // owned
    void CancelInvoke(Timers::Handle handle);
    void CancelInvokes();                                // every timer of this component
    Routines::Handle StartRoutine(Routine routine);      // owned; stops when hidden or destroyed
    void StopRoutine(Routines::Handle handle);
    void StopRoutines();

protected:
    Component() = default;
    Component(const Component&) = default;              // for Clone: see the rule above
    Component& operator=(const Component&) = delete;

    // Singletons claim their slot before OnCreate; returning false makes the
    // component inert (no life steps at all) and destroys its object.
    virtual bool ClaimInstance() { return true; }
    virtual void ReleaseInstance() {}

private:
    friend class Object;
    friend class Scene;
    Fresh<Object*> owner{nullptr};
    std::unique_ptr<Component> (*cloner)(const Component&) = nullptr;
    bool enabled = true;
    Fresh<bool> created{false};
    Fresh<bool> shown{false};
    Fresh<bool> started{false};
    Fresh<bool> destroyed{false};
    Fresh<bool> inert{false};  // a duplicate singleton
};
