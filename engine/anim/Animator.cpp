/*
 * Runs one object through the states of a shared, read-only controller. Enter is the single way
 * into a state, whether from Play, Restart or CheckTransitions, and it bumps generation. Dispatch,
 * FireEvents and Update call out to handlers and listeners, then compare that counter and stop if
 * the state has moved on. The clock is never wrapped: passes, events and exit times of a looping
 * clip are all worked out from one growing number, and only WritePose folds it back into the clip.
 */
#include "engine/anim/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"

namespace {
constexpr float EMPTY_STATE_LENGTH = 1;        // a state without a clip, as other engines time it
constexpr float MIN_CLIP_LENGTH = 1.0f / 60;   // a single-pose clip still takes a frame
constexpr int MAX_PASSES_PER_STEP = 1000;      // a stalled frame must not replay a looping clip forever
// Frame times are floats: sixty of them sum a hair away from 1 s, yet an
// event at 1.0 belongs to the frame at which the clock shows 1.0.
constexpr double EPS = 1e-5;
}  // namespace

Animator::Animator(std::shared_ptr<const AnimatorController> ctl) : controller(std::move(ctl)) {}

void Animator::SetController(std::shared_ptr<const AnimatorController> ctl) {
    controller = std::move(ctl);
    if (controller) {
        if (auto problem = controller->Validate(); !problem.empty())
            LOG_WARN("anim: controller \"{}\" on \"{}\": {}", controller->name, Owner() ? Owner()->Path() : "", problem);
    }
    // The state pointer refers into the controller just replaced, so it can't be kept. While
    // hidden it is cleared, which makes the next OnShow restart even with keepStateOnHide.
    if (IsShown()) {
        Restart();
    } else {
        current = nullptr;
    }
}

void Animator::Configure(const LayoutProps& p) {
    if (!p.Has("controller")) p.Fail("controller", "is required: the asset path of a controller file");
    const std::string path = p.String("controller", "");
    std::string error;
    auto ctl = AnimatorController::FindAsset(path, &error);
    if (!ctl) p.Fail("controller", error);
    controller = std::move(ctl);
    keepStateOnHide = p.Bool("keepStateOnHide", keepStateOnHide);
}

void Animator::OnShow() {
    hook = GetScene().AddHook(Scene::Stage::Animate, [this](float dt) { Update(dt); });
    if (!keepStateOnHide || !current) Restart();
}

// Only the hook goes. current, time and values stay as they are, and that is what keepStateOnHide
// resumes from.
void Animator::OnHide() {
    GetScene().RemoveHook(hook);
    hook = 0;
}

void Animator::OnDestroy() {
    if (hook) GetScene().RemoveHook(hook);
    hook = 0;
}

void Animator::Restart() {
    values.clear();
    current = nullptr;
    time = 0;
    if (!controller) return;
    for (auto& [name, value] : controller->parameters) values.push_back(value);
    if (const AnimState* s = controller->DefaultState()) Enter(s, 0);
}

int Animator::ParameterIndex(std::string_view name) const {
    if (!controller) return -1;
    for (size_t i = 0; i < controller->parameters.size(); ++i)
        if (controller->parameters[i].first == name) return static_cast<int>(i);
    return -1;
}

bool Animator::HasParameter(std::string_view name) const { return ParameterIndex(name) >= 0; }

void Animator::SetBool(std::string_view name, bool value) {
    const int i = ParameterIndex(name);
    if (i < 0) {
        LOG_WARN("anim: \"{}\" has no parameter \"{}\"", Owner() ? Owner()->Path() : "", name);
        return;
    }
    if (values.size() != controller->parameters.size()) {  // never shown yet: start from the defaults
        values.clear();
        for (auto& [n, v] : controller->parameters) values.push_back(v);
    }
    values[static_cast<size_t>(i)] = value;
}

bool Animator::GetBool(std::string_view name) const {
    const int i = ParameterIndex(name);
    if (i < 0) {
        LOG_WARN("anim: \"{}\" has no parameter \"{}\"", Owner() ? Owner()->Path() : "", name);
        return false;
    }
    if (values.size() != controller->parameters.size()) return controller->parameters[static_cast<size_t>(i)].second;
    return values[static_cast<size_t>(i)];
}

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
    if (layer > 0) LOG_WARN("anim: layer {} asked for on \"{}\"; there is only layer 0", layer, Owner()->Path());
    const AnimState* s = controller ? controller->FindState(stateName) : nullptr;
    if (!s) {
        LOG_WARN("anim: \"{}\" has no state \"{}\"", Owner()->Path(), stateName);
        return;
    }
    // TransitionHolds indexes values without a size check, so they have to be filled before a
    // state is entered.
    if (values.size() != controller->parameters.size()) {
        values.clear();
        for (auto& [n, v] : controller->parameters) values.push_back(v);
    }
    Enter(s, std::max(0.0f, normalizedTime));
}

const std::string& Animator::CurrentState() const {
    static const std::string none;
    return current ? current->name : none;
}

// Never 0, so callers may divide by it.
float Animator::ClipLength(const AnimState* s) const {
    if (!s || !s->clip) return EMPTY_STATE_LENGTH;
    return std::max(s->clip->length, MIN_CLIP_LENGTH);
}

float Animator::NormalizedTime() const { return current ? static_cast<float>(time / ClipLength(current)) : 0; }

float Animator::StateLength() const {
    if (!current) return 0;
    const float speed = std::max(current->speed, 0.0f);
    return speed > 0 ? ClipLength(current) / speed : INFINITY;
}

float Animator::LengthOf(std::string_view stateName) const {
    const AnimState* s = controller ? controller->FindState(stateName) : nullptr;
    return s ? ClipLength(s) : 0;
}

// All fields are set before the listeners hear of it, because a listener may call Play and so
// enter another state from inside this call.
void Animator::Enter(const AnimState* s, float normalizedTime) {
    current = s;
    time = static_cast<double>(normalizedTime) * ClipLength(s);
    justEntered = true;
    ++generation;
    WritePose();
    onStateEnter.Invoke(s->name);
}

void Animator::WritePose() {
    if (!current || !current->clip) return;
    const double len = ClipLength(current);
    // The small shift lets a loop that is a hair short of its end show its start: at 0.999999 s of
    // a 1 s clip, fmod gives 0.000009, taking EPS off lands just below 0, and the clamp makes it
    // 0.
    const double t = current->clip->loop ? std::fmod(time + EPS, len) - EPS : std::min<double>(time, len);
    current->clip->Apply(*Owner(), static_cast<float>(std::max(t, 0.0)));
}

void Animator::Dispatch(const AnimEventDef& def) {
    AnimationEvent e{def.function, def.stringParameter, def.floatParameter, def.intParameter, current->name, def.time};
    // Collected before the first call, so a handler that adds a component does not upset the walk
    // over the list.
    std::vector<AnimationEventReceiver*> receivers;
    for (auto& c : Owner()->Components())
        if (c->IsShown())
            if (auto* r = dynamic_cast<AnimationEventReceiver*>(c.get())) receivers.push_back(r);
    bool handled = false;
    const uint64_t gen = generation;
    for (auto* r : receivers) {
        // The call stands left of the ||, so a later receiver is still offered an event that an
        // earlier one handled.
        handled = r->OnAnimationEvent(e) || handled;
        if (generation != gen) break;  // the handler moved the animator on
    }
    if (!handled && onEvent.Count() == 0)
        LOG_WARN("anim: event \"{}\" of state \"{}\" on \"{}\" has no receiver", e.function, e.state, Owner()->Path());
    onEvent.Invoke(e);
}

// Fires the events in (from, to], or in [from, to] on the first step after an entry. Leaving out
// the start keeps an event on the border of two frames from firing twice: one at 0.5 belongs to
// the step 0.4 to 0.5, not to 0.5 to 0.6.
void Animator::FireEvents(double from, double to, bool inclusiveStart) {
    if (!current->clip || current->clip->events.empty() || to < from) return;
    const AnimationClip& clip = *current->clip;
    const float len = ClipLength(current);
    const uint64_t gen = generation;
    auto inRange = [&](double t) { return (inclusiveStart ? t >= from - EPS : t > from + EPS) && t <= to + EPS; };
    if (!clip.loop) {
        for (auto& ev : clip.events) {
            if (!inRange(ev.time)) continue;
            Dispatch(ev);
            if (generation != gen) return;
        }
        return;
    }
    const int first = static_cast<int>(std::floor((from - EPS) / len));
    const int last = std::min(static_cast<int>(std::floor((to + EPS) / len)), first + MAX_PASSES_PER_STEP);
    // Each pass shifts the clip's events by pass * len. With a 1 s clip and a step from 0.9 to
    // 2.1, passes 0 to 2 are tried, and an event at 0 fires for t = 1 and t = 2.
    for (int pass = first; pass <= last; ++pass)
        for (auto& ev : clip.events) {
            const double t = static_cast<double>(pass) * len + ev.time;
            if (!inRange(t)) continue;
            Dispatch(ev);
            if (generation != gen) return;
        }
}

bool Animator::TransitionHolds(const AnimTransition& t, double prevNorm, double norm) const {
    for (auto& c : t.conditions) {
        const int i = ParameterIndex(c.parameter);
        if (i < 0 || values[static_cast<size_t>(i)] != c.value) return false;
    }
    if (!t.hasExitTime) return true;
    const bool looping = current->clip && current->clip->loop;
    // With exitTime 0.75, a step from 1.7 to 1.8 holds, as floor(0.95) is 0 and floor(1.05) is 1;
    // the step from 1.8 to 1.9 does not. An exit time of 1 or more takes the plain test below and
    // holds from then on.
    if (looping && t.exitTime < 1) {
        // Each pass of a looping state offers the exit once, as it goes by.
        return std::floor(prevNorm - t.exitTime + EPS) < std::floor(norm - t.exitTime + EPS);
    }
    return norm + EPS >= t.exitTime;
}

void Animator::CheckTransitions(double prevNorm) {
    const double norm = time / ClipLength(current);
    auto pick = [&](bool anyState) -> const AnimTransition* {
        for (auto& t : controller->transitions) {
            const bool isAny = t.from == AnimTransition::ANY_STATE;
            if (isAny != anyState) continue;
            if (!isAny && t.from != current->name) continue;
            // Otherwise an any-state transition whose condition stays true would enter its target
            // anew each frame.
            if (isAny && t.to == current->name && !t.canTransitionToSelf) continue;
            if (TransitionHolds(t, prevNorm, norm)) return &t;
        }
        return nullptr;
    };
    const AnimTransition* t = pick(true);
    if (!t) t = pick(false);
    if (!t) return;
    if (const AnimState* target = controller->FindState(t->to)) Enter(target, t->offset);
}

void Animator::Update(float dt) {
    if (!controller || !current) return;
    const uint64_t gen = generation;
    const double len = ClipLength(current);
    // a clip still playing (or looping) poses its object each frame; one held at its end waits for a parameter
    if ((current->clip && current->clip->loop) || time + EPS < len || justEntered) GetScene().RequestFrame();
    const double prev = time;
    // Read and cleared before the events fire: a handler that enters a state sets the flag again,
    // and clearing it later would lose that.
    const bool inclusive = justEntered;
    justEntered = false;
    time += dt * std::max(current->speed, 0.0f);

    FireEvents(prev, time, inclusive);
    if (generation != gen) return;
    WritePose();

    const std::string name = current->name;  // listeners may change the state
    if (current->clip && current->clip->loop) {
        // Counts the ends crossed in this step: from 0.95 to 2.1 in a 1 s clip is 2 - 0, so
        // listeners are called twice.
        const int passes = std::min(static_cast<int>(std::floor((time + EPS) / len)) -
                                        static_cast<int>(std::floor((prev + EPS) / len)),
                                    MAX_PASSES_PER_STEP);
        for (int i = 0; i < passes && generation == gen; ++i) onStateEnd.Invoke(name);
    } else if (prev + EPS < len && time + EPS >= len) {
        // Only the step that crosses the end comes here. A state entered at normalised time 1
        // starts at its end and does not report it.
        onStateEnd.Invoke(name);
    }
    if (generation != gen) return;
    CheckTransitions(prev / len);
}
