/*
 * Polls the player of its own area each frame and, when that script is complete during
 * auto-scratch, takes the next step of the card. IsComplete is the signal between the two classes:
 * ScratchAnimation sets it, and this component clears it after acting.
 */
#include "game/play/ScratchAnimationFeedback.h"

#include "engine/scene/Object.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/play/ScratchAnimation.h"

bool ScratchAnimationFeedback::Bind() {
    // Always the players of the card in play: a card's feedback never drives another card's scripts.
    if (GameController* gc = GameController::instance) {
        scratchAnimation = gc->cardAnimationComp;
        prizeScratchAnimation = gc->cardAnimationPrizeComp;
    }
    // Without a controller the players bound earlier are kept, and the result speaks for those.
    return scratchAnimation && prizeScratchAnimation;
}

ScratchAnimation* ScratchAnimationFeedback::Followed() const {
    return area == Area::Main ? scratchAnimation : prizeScratchAnimation;
}

void ScratchAnimationFeedback::OnStart() {
    Bind();
    if (EventManager::instance)
        subs.Add(EventManager::instance->OnStartNewGame, this, &ScratchAnimationFeedback::ResetPlayingAnimation);
}

void ScratchAnimationFeedback::OnDestroy() { subs.Clear(); }

void ScratchAnimationFeedback::OnFrame(float) {
    // Binding again each frame follows the controller when its players change.
    if (Owner()->IsDestroying() || !Bind()) return;
    GameController* gc = GameController::instance;
    ScratchAnimation* followed = Followed();
    if (!followed->IsComplete || !gc || !gc->isAutoScratching) return;
    if (area == Area::Main) {
        // Clearing the flag makes this step happen once; left set, it would switch the prize
        // script on again every frame.
        followed->IsComplete = false;
        prizeScratchAnimation->IsActive = true;
    } else {
        if (EventManager::instance) EventManager::instance->CallCompleteAutoScratch();
        followed->IsComplete = false;
    }
}

void ScratchAnimationFeedback::ResetPlayingAnimation() {
    if (ScratchAnimation* followed = Followed()) followed->IsComplete = false;
}
