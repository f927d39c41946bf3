#pragma once
// A button that offers a rewarded video: interactable exactly while the ads
// service has one ready (checked 5 s after creation and every 5 s after
// that); pressing it plays the video, and a video watched to the end pays
// 50,000 coins, counts in `videosWatched` (written to the player record at
// once) and logs the button's analytics event. A skipped video pays nothing.
// The handlers are registered only between a press and the video's outcome,
// so one video pays once, whichever button started it.
//
// Layout: on the button's object, {"type": "WatchVideo", "analyticsString": "video_shop"}.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class LayoutProps;

class WatchVideo : public Component {
public:
    static constexpr double REWARD_COINS = 50000;
    static constexpr double CHECK_SECONDS = 5;

    Button* btnVideo = nullptr;     // the button on this object; found when created
    std::string analyticsString;    // the event (and its one parameter) logged when the video pays

    void Configure(const LayoutProps& props);
    void CheckVideo();              // every 5 s: the button is interactable exactly when a video is ready
    void WatchRewardedVideo();      // the button's click: plays a ready video, registers the handlers
    void RewardedAdCompletedHandler(const std::string& network, const std::string& placement);  // pays
    void RewardedAdSkippedHandler(const std::string& network, const std::string& placement);    // pays nothing

    void OnCreate() override;
    void OnDestroy() override;

private:
    Subscriptions adSubs;
    Subscriptions buttonSubs;
};
