#pragma once
// An idle animation that plays now and then: each time the element is shown
// a wait of 3 to 20 seconds (uniform, both ends included) starts; when it
// ends the element's Animator gets "PlayAnim" = true, and the animation's
// closing clip event "EndAnimation" sets it back to false, which starts the
// next wait. While "PlayAnim" is true nothing else is drawn or waited for.
// One wait runs at a time: showing the element again starts a new one.
//
//     {"type": "Animator", "controller": "anim/idle_wobble.json", "keepStateOnHide": true},
//     {"type": "AnimationRandomDelay"}
#include "engine/anim/Animator.h"
#include "engine/scene/Component.h"
#include "engine/time/Random.h"

class AnimationRandomDelay : public Component, public AnimationEventReceiver {
public:
    AnimationRandomDelay() = default;

    static constexpr float MIN_WAIT = 3;
    static constexpr float MAX_WAIT = 20;
    static constexpr const char* PARAMETER = "PlayAnim";

    Fresh<Animator*> anim{nullptr};                 // the element's animator, found when shown

    // The waits' own generator: decoration never shifts the cards' draws
    // (Random::Shared), so a seed replays the same cards. Tests reseed it.
    static Random& Draws();

    void OnShow() override;                         // restarts the wait
    void EndAnimation();                            // the idle animation has played
    bool OnAnimationEvent(const AnimationEvent& e) override;   // "EndAnimation"

private:
    Routine WaitSeconds();
    Fresh<Routines::Handle> waiting{0};
};
