#pragma once
// The platform's ads service as the game uses it: rewarded videos and
// interstitials that are ready once loaded, shown on request, with their
// outcome as a notification; the banner at the bottom of the screen; the
// player's data-privacy consent, which the service keeps from then on.
//
//     if (ads.IsRewardedReady()) ads.ShowRewarded();   // later: rewardedCompleted or rewardedSkipped
//
// Threads: call from the main thread; notifications run on the main thread,
// never inside the call that asked. The network and placement a
// notification carries name where the ad came from; the game does not use
// them.
#include <string>

#include "engine/core/Signal.h"

enum class BannerPosition { Bottom };

class AdsService {
public:
    using Outcome = Signal<void(const std::string& network, const std::string& placement)>;

    virtual ~AdsService() = default;

    virtual bool IsRewardedReady() const = 0;       // a rewarded video is loaded and none is showing
    virtual void ShowRewarded() = 0;                // ignored (with a log line) when not ready
    virtual bool IsInterstitialReady() const = 0;   // an interstitial is loaded and no ad is showing
    virtual void ShowInterstitial() = 0;            // ignored (with a log line) when not ready
    virtual bool IsShowing() const = 0;             // an interstitial or a video covers the screen
    virtual void ShowBanner(BannerPosition position) = 0;  // shown from then on
    virtual bool IsBannerShown() const = 0;
    virtual void GrantConsent() = 0;                // the player accepted data-privacy terms; kept on the device
    virtual bool HasConsent() const = 0;

    Outcome rewardedCompleted;      // the video was watched to the end: reward it
    Outcome rewardedSkipped;        // closed before the end: no reward
    Outcome interstitialCompleted;  // the interstitial was closed
};

namespace Ads {
void Install(AdsService* service);  // at start-up (or by a test); null removes it
AdsService* Get();                  // the installed service; null before start-up installs one
}  // namespace Ads
