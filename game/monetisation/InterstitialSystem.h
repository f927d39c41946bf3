#pragma once
// Whether an interstitial may be shown now, and its spacing: a request
// shows one only when the ads service has one ready, no card is in play,
// the game proper has begun (the banner is up, so the start-up chain is
// over) and 180 seconds of frame time have passed since the last one was
// closed. A refused request is dropped, never kept for later.
//
//     InterstitialSystem::instance->ShowInterstitial();   // at a qualifying screen change
//
// It hands itself to the screen navigation (ScreenTransitionManager) as its
// interstitials when both exist (Attach), and takes itself back when it goes.
//
// A singleton component: the first copy is `instance`, a second destroys
// itself. Main thread only.
#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/ui/Interstitials.h"

class InterstitialSystem : public Singleton<InterstitialSystem>, public InterstitialRequests {
public:
    bool onCooldown = false;      // an interstitial was closed less than coolDownTime seconds ago
    int coolDownTime = 0;         // seconds of spacing: 180, set when created
    float timeRemaining = 0;      // seconds of cooldown left

    void ShowInterstitial() override;   // the one way to ask for an interstitial; shows it or drops the request
    void InterstitialAdCompletedHandler(const std::string& network, const std::string& placement);  // closed: starts the cooldown
    bool CardInPlay() const { return cardInPlay; }   // between a card's first scratch and its completion

    void Attach();                // becomes the navigation's interstitials, when there is a navigation
    void OnCreate() override;
    void OnFrame(float dt) override;
    void OnDestroy() override;

private:
    Subscriptions subs;
    Subscriptions adSubs;   // only while an interstitial is showing
    bool cardInPlay = false;
};
