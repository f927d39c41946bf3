/*
 * Ties a button to the rewarded ads: a repeating check keeps the button in step with the ads
 * service, a click shows the video, and the service answers through one of two handlers. Both
 * handlers drop the ad subscriptions first, so a further signal finds no listener here until the
 * next press.
 */
#include "game/monetisation/WatchVideo.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameState.h"
#include "platform/ads/Ads.h"
#include "platform/analytics/Analytics.h"

void WatchVideo::Configure(const LayoutProps& props) { analyticsString = props.String("analyticsString", ""); }

void WatchVideo::OnCreate() {
    btnVideo = Owner()->GetComponent<Button>();
    if (btnVideo) {
        // Stays off until CheckVideo, which first runs CHECK_SECONDS after creation, finds a video
        // ready.
        btnVideo->SetInteractable(false);
        buttonSubs.Add(btnVideo->onClick, this, &WatchVideo::WatchRewardedVideo);
    }
    InvokeRepeating(CHECK_SECONDS, CHECK_SECONDS, [this] { CheckVideo(); });
}

void WatchVideo::OnDestroy() {
    adSubs.Clear();
    buttonSubs.Clear();
}

void WatchVideo::CheckVideo() {
    const AdsService* ads = Ads::Get();
    const bool ready = ads && ads->IsRewardedReady();
    if (btnVideo && btnVideo->Interactable() != ready) btnVideo->SetInteractable(ready);
}

void WatchVideo::WatchRewardedVideo() {
    AdsService* ads = Ads::Get();
    // Asks the service again, because the button's state can be up to 5 s old.
    if (!ads || !ads->IsRewardedReady()) return;
    // An earlier press may have ended without either signal; its handlers must go, or one video
    // would pay twice. The new ones are added before ShowRewarded so that an outcome reported
    // during that call is not missed.
    adSubs.Clear();
    adSubs.Add(ads->rewardedCompleted, this, &WatchVideo::RewardedAdCompletedHandler);
    adSubs.Add(ads->rewardedSkipped, this, &WatchVideo::RewardedAdSkippedHandler);
    ads->ShowRewarded();
    if (btnVideo) btnVideo->SetInteractable(false);  // the video just taken is no longer ready
}

void WatchVideo::RewardedAdCompletedHandler(const std::string&, const std::string&) {
    adSubs.Clear();
    State().videosWatched += 1;
    PlayerRecord::WriteCounter(PlayerRecord::Counter::VideosWatched);
    GameFunctions::AddCoins(REWARD_COINS);
    LOG_INFO("ads: a rewarded video was watched to the end; {} coins paid", REWARD_COINS);
    if (!analyticsString.empty())
        Analytics::Events().LogEvent(analyticsString, {{analyticsString, std::int64_t{1}}});
    else
        LOG_WARN("ads: a video button without an analyticsString paid; no event logged");
}

void WatchVideo::RewardedAdSkippedHandler(const std::string&, const std::string&) {
    adSubs.Clear();
    LOG_INFO("Rewarded ad was skipped. The user should NOT be rewarded.");
}
