#pragma once
// Chains automatic scratching from the main area to the prize area: as
// soon as the main-area script ends while auto-scratch is on, the
// prize-area script starts. Lives on the main scratch surface's object and
// is discarded with its card.
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ScratchAnimation;

class ScratchAnimationFeedback : public Component {
public:
    ScratchAnimationFeedback() = default;
    ScratchAnimationFeedback(const ScratchAnimationFeedback& other) : Component(other) {}

    ScratchAnimation* scratchAnimation = nullptr;       // the main area's player
    ScratchAnimation* prizeScratchAnimation = nullptr;  // the prize area's player

    void OnStart() override;          // binds the players of the card in play; subscribes ResetPlayingAnimation
    void OnDestroy() override;
    void OnFrame(float dt) override;  // main script ended during auto-scratch: start the prize script

    void ResetPlayingAnimation();     // on OnStartNewGame: the main script is not complete

private:
    bool Bind();                      // true when both players of the card in play are known
    Subscriptions subs;
};
