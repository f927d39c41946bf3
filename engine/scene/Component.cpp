/*
 * Forwards a component's requests to its owner and the scene's services, passing itself as the
 * owner of each timer and routine so that they can be cancelled together; these calls reach the
 * scene through the owner, so the component must first be added to an object.
 */
#include "engine/scene/Component.h"

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

Scene& Component::GetScene() const { return owner->GetScene(); }

const Clock& Component::Time() const { return owner->GetScene().GetClock(); }

Object* Component::Find(std::string_view path) const { return owner->Find(path); }

void Component::SetEnabled(bool on) {
    if (enabled == on) return;
    enabled = on;
    // Before creation only the flag is stored.
    if (created) owner->RefreshShown();
}

void Component::Destroy() {
    // Without an owner there is no scene to queue in.
    if (destroyed || !owner) return;
    GetScene().QueueDestroy(this);
}

Timers::Handle Component::Invoke(double seconds, std::function<void()> fn) {
    return GetScene().GetTimers().After(seconds, std::move(fn), this);
}

Timers::Handle Component::InvokeRepeating(double first, double period, std::function<void()> fn) {
    return GetScene().GetTimers().Every(first, period, std::move(fn), this);
}

void Component::CancelInvoke(Timers::Handle handle) { GetScene().GetTimers().Cancel(handle); }

void Component::CancelInvokes() { GetScene().GetTimers().CancelOwner(this); }

Routines::Handle Component::StartRoutine(Routine routine) {
    return GetScene().GetRoutines().Start(std::move(routine), this);
}

void Component::StopRoutine(Routines::Handle handle) { GetScene().GetRoutines().Stop(handle); }

void Component::StopRoutines() { GetScene().GetRoutines().StopOwner(this); }
