#pragma once
// Chains the two scripts of one automatic card. On the main area's object
// (layout type "ScratchAnimationFeedback"): as soon as the main-area script
// ends while auto-scratch is on, the prize-area script starts. On the prize
// area's object ("ScratchPrizeAnimationFeedback"): when the prize-area
// script ends while auto-scratch is on, OnCompleteAutoScratch is raised.
// Either way the finished script is marked not complete again, so it fires
// once. Discarded with its card.
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ScratchAnimation;

class ScratchAnimationFeedback : public Component {
public:
    enum class Area { Main, Prize };   // the area whose script it follows

    explicit ScratchAnimationFeedback(Area area = Area::Main) : area(area) {}

    const Area area;                  // set by the layout type that made it; clones keep it

    Fresh<ScratchAnimation*> scratchAnimation{nullptr};       // the main area's player
    Fresh<ScratchAnimation*> prizeScratchAnimation{nullptr};  // the prize area's player

    void OnStart() override;          // binds the players of the card in play; subscribes ResetPlayingAnimation
    void OnDestroy() override;
    void OnFrame(float dt) override;  // its area's script ended during auto-scratch: the next step of the card

    void ResetPlayingAnimation();     // on OnStartNewGame: its area's script is not complete

private:
    bool Bind();                          // true when both players of the card in play are known
    ScratchAnimation* Followed() const;   // its area's player
    Subscriptions subs;
};
