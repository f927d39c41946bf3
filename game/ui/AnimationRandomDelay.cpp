/*
 * One looping coroutine raises the animator's flag after each random wait, and the clip's end
 * event lowers it again.
 */
#include "game/ui/AnimationRandomDelay.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"

Random& AnimationRandomDelay::Draws() {
    static Random draws(Random::FreshSeed());
    return draws;
}

void AnimationRandomDelay::OnShow() {
    if (!anim) anim = GetComponent<Animator>();
    if (!anim) {
        LOG_WARN("ui: {} has an idle animation delay but no animator", Owner()->Path());
        return;
    }
    // Without this, showing the element twice would leave two loops raising the flag.
    StopRoutine(waiting);
    waiting = StartRoutine(WaitSeconds());
}

Routine AnimationRandomDelay::WaitSeconds() {
    while (true) {
        // Checked once a frame while the flag is up; without the yield the loop would never hand
        // back control.
        if (anim->GetBool(PARAMETER)) {
            co_await NextFrame();
            continue;
        }
        co_await Wait(Draws().RandReal(MIN_WAIT, MAX_WAIT));
        anim->SetBool(PARAMETER, true);
        co_await NextFrame();
    }
}

void AnimationRandomDelay::EndAnimation() {
    if (anim) anim->SetBool(PARAMETER, false);
}

bool AnimationRandomDelay::OnAnimationEvent(const AnimationEvent& e) {
    if (e.function != "EndAnimation") return false;
    EndAnimation();
    return true;
}
