/*
 * Shows full-screen ads with a pause between them. ShowInterstitial turns a request down during
 * the pause, while a card is in play, or until both an ad is ready and the banner is up; the
 * completion handler starts the pause and OnFrame runs it out.
 */
#include "game/monetisation/InterstitialSystem.h"

#include "engine/core/Log.h"
#include "game/core/GameState.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/ads/Ads.h"

void InterstitialSystem::OnCreate() {
    coolDownTime = 180;
    Attach();
    if (!EventManager::instance) return;
    subs.Add(Hub().OnStartScratching, this, [this] { cardInPlay = true; });
    subs.Add(Hub().OnCompleteScratching, this, [this] { cardInPlay = false; });
}

void InterstitialSystem::Attach() {
    if (ScreenTransitionManager::instance) ScreenTransitionManager::instance->SetInterstitials(this);
}

void InterstitialSystem::OnDestroy() {
    if (ScreenTransitionManager* nav = ScreenTransitionManager::instance) nav->SetInterstitials(nullptr);
    subs.Clear();
    adSubs.Clear();
}

void InterstitialSystem::ShowInterstitial() {
    AdsService* ads = Ads::Get();
    if (!ads || onCooldown || !ads->IsInterstitialReady()) return;
    // No ad over a card being scratched, nor over the start-up chain (before the banner).
    if (cardInPlay || !ads->IsBannerShown()) return;
    // Drops a handler left by a show that never completed, so one completion is not handled twice.
    adSubs.Clear();
    adSubs.Add(ads->interstitialCompleted, this, &InterstitialSystem::InterstitialAdCompletedHandler);
    ads->ShowInterstitial();
}

void InterstitialSystem::InterstitialAdCompletedHandler(const std::string&, const std::string&) {
    LOG_INFO("Interstitial ad has been closed.");
    adSubs.Clear();
    onCooldown = true;
    // The pause runs from the ad's closing, not from its showing.
    timeRemaining = static_cast<float>(coolDownTime);
}

void InterstitialSystem::OnFrame(float dt) {
    if (!onCooldown) return;
    // The frame that takes the time to zero or below leaves onCooldown set; the next one clears
    // it.
    if (timeRemaining > 0) {
        timeRemaining -= dt;
    } else {
        timeRemaining = 0;
        onCooldown = false;
    }
}
