/*
 * Watches the prize-area player each frame and raises the end of the automatic card when its
 * script completes during auto-scratch. The players come from GameController, and IsComplete is
 * the flag ScratchAnimation sets and this component consumes.
 */
#include "game/play/ScratchPrizeAnimationFeedback.h"

#include "engine/scene/Object.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/play/ScratchAnimation.h"

bool ScratchPrizeAnimationFeedback::Bind() {
    if (GameController* gc = GameController::instance) {
        scratchAnimation = gc->cardAnimationComp;
        prizeScratchAnimation = gc->cardAnimationPrizeComp;
    }
    return scratchAnimation && prizeScratchAnimation;
}

void ScratchPrizeAnimationFeedback::OnStart() {
    Bind();
    if (EventManager::instance)
        subs.Add(EventManager::instance->OnStartNewGame, this, &ScratchPrizeAnimationFeedback::ResetPlayingAnimation);
}

void ScratchPrizeAnimationFeedback::OnDestroy() { subs.Clear(); }

void ScratchPrizeAnimationFeedback::OnFrame(float) {
    // Bind runs again each frame so that a change of players in the controller is picked up; both
    // must be known before the flag is read.
    if (Owner()->IsDestroying() || !Bind()) return;
    GameController* gc = GameController::instance;
    if (prizeScratchAnimation->IsComplete && gc && gc->isAutoScratching) {
        if (EventManager::instance) EventManager::instance->CallCompleteAutoScratch();
        // Without this the event would be raised again on the next frame.
        prizeScratchAnimation->IsComplete = false;
    }
}

void ScratchPrizeAnimationFeedback::ResetPlayingAnimation() {
    if (prizeScratchAnimation) prizeScratchAnimation->IsComplete = false;
}
