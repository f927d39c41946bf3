#pragma once
// Plays an AnimatorController on its object, in the scene's Animate stage,
// while shown. Each frame the current state's time advances by dt x speed;
// the events passed on the way fire once each, the clip's pose is written,
// the end-of-state listeners hear a non-looping state reach its end (and a
// looping one finish each pass), then the transitions are checked (any-state
// ones first, then the current state's, in order) and the first that holds
// enters its target, whose pose is written at once.
//
// Events call back into the components of the same object: every shown
// component that implements AnimationEventReceiver is offered the event by
// name, as clips in other engines call methods on their object. When an
// event's handler changes the state (Play, or a bool that a transition takes
// at once is not enough: transitions run after the events), the rest of the
// old state's events in that frame are dropped.
//
// Showing the object again restarts the default state with the default
// parameter values, as a freshly enabled controller does, unless
// keepStateOnHide is set: then it carries on where it was hidden.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/anim/AnimatorController.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayoutProps.h"

struct AnimationEvent {
    std::string function;              // the handler's name
    std::string stringParameter;
    float floatParameter = 0;
    int intParameter = 0;
    std::string state;                 // the state whose clip raised it
    float time = 0;                    // its time in the clip, seconds
};

// Mixed into a component that handles clip events by name:
//
//     bool OnAnimationEvent(const AnimationEvent& e) override {
//         if (e.function == "EndIntro") { EndIntro(); return true; }
//         return false;
//     }
class AnimationEventReceiver {
public:
    virtual ~AnimationEventReceiver() = default;
    virtual bool OnAnimationEvent(const AnimationEvent& e) = 0;  // true when handled
};

class Animator final : public Component {
public:
    Animator() = default;
    explicit Animator(std::shared_ptr<const AnimatorController> controller);

    void SetController(std::shared_ptr<const AnimatorController> controller);  // restarts at its default state
    void Configure(const LayoutProps& p);                 // layouts: "controller": "anim/jackpot.json", "keepStateOnHide"
    bool keepStateOnHide = false;                         // true: hiding pauses; showing again resumes state and parameters
    const std::shared_ptr<const AnimatorController>& Controller() const { return controller; }

    void SetBool(std::string_view name, bool value);      // an unknown name is logged and ignored
    bool GetBool(std::string_view name) const;            // false (logged) for an unknown name
    bool HasParameter(std::string_view name) const;

    // Enter a state now, at a normalised time (0 = start, 1 = end; a
    // non-looping state past 1 holds its end pose). Events before that time
    // do not fire. layer: 0 or -1 (there is one layer).
    void Play(std::string_view state, int layer = -1, float normalizedTime = 0);

    const std::string& CurrentState() const;              // empty without a controller
    bool IsInState(std::string_view state) const { return CurrentState() == state; }
    float NormalizedTime() const;                         // time / length; keeps growing past 1 (passes)
    float StateTime() const { return static_cast<float>(time); }              // seconds into the current state's clip
    float StateLength() const;                            // seconds the current state takes at its speed
    float LengthOf(std::string_view state) const;         // clip seconds of a state (0 when unknown)

    void Update(float dt);                                // one step; the scene's Animate stage calls it

    Signal<void(const std::string&), Animator> onStateEnd;    // a state's clip reached its end (each pass when looping)
    Signal<void(const std::string&), Animator> onStateEnter;  // after entering a state (Play, transition, restart)
    Signal<void(const AnimationEvent&), Animator> onEvent;    // every clip event, after the receivers

    void OnShow() override;
    void OnHide() override;
    void OnDestroy() override;

private:
    void Restart();
    void Enter(const AnimState* state, float normalizedTime);
    float ClipLength(const AnimState* s) const;
    void FireEvents(double from, double to, bool inclusiveStart);
    void Dispatch(const AnimEventDef& def);
    bool TransitionHolds(const AnimTransition& t, double prevNorm, double norm) const;
    void CheckTransitions(double prevNorm);
    void WritePose();
    int ParameterIndex(std::string_view name) const;

    std::shared_ptr<const AnimatorController> controller;
    // A clone starts afresh with the same controller and settings.
    Fresh<std::vector<bool>> values;         // parameter values, in the controller's order
    Fresh<const AnimState*> current{nullptr};
    Fresh<double> time{0};                   // seconds into the current state, unwrapped
    Fresh<bool> justEntered{false};          // events at the entry time still to fire
    Fresh<uint64_t> generation{0};           // bumped at each state entry
    Fresh<uint64_t> hook{0};
};
