#pragma once
// Reports the end of one automatic card: when the prize-area script ends
// while auto-scratch is on, raises OnCompleteAutoScratch. Lives on the prize
// scratch surface's object and is discarded with its card.
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ScratchAnimation;

class ScratchPrizeAnimationFeedback : public Component {
public:
    ScratchPrizeAnimationFeedback() = default;
    ScratchPrizeAnimationFeedback(const ScratchPrizeAnimationFeedback& other) : Component(other) {}

    ScratchAnimation* scratchAnimation = nullptr;       // the main area's player
    ScratchAnimation* prizeScratchAnimation = nullptr;  // the prize area's player

    void OnStart() override;          // binds the players of the card in play; subscribes ResetPlayingAnimation
    void OnDestroy() override;
    void OnFrame(float dt) override;  // prize script ended during auto-scratch: CallCompleteAutoScratch

    void ResetPlayingAnimation();     // on OnStartNewGame: the prize script is not complete

private:
    bool Bind();
    Subscriptions subs;
};
