// Ads in the game, on the sandbox ads service: the interstitial's 180 s
// spacing from its closing and the requests it drops, the house rules (no
// interstitial over a card in play or before the game proper), the video
// button's polling and its single payment, and the banner heights.
#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/core/GameState.h"
#include "game/monetisation/Banner.h"
#include "game/monetisation/InterstitialSystem.h"
#include "game/monetisation/WatchVideo.h"
#include "platform/ads/SandboxAds.h"
#include "tests/game/monetisation/MonetisationFixture.h"

namespace {
// Runs the ad components against a sandbox service driven by the scene's own timers, so a test
// moves ads along by advancing the scene. The fixture installs that service globally, puts the
// banner up and gives the first ad time to load; tests then start an ad, close it and read the
// count of showings, the player state and the analytics. The destructor clears the global pointer
// before the service goes, and the service goes before the base's scene, whose timers it uses.
struct AdsGame : MonetisationFixture {
    std::unique_ptr<SandboxAds> ads;
    InterstitialSystem* interstitials = nullptr;
    int shown = 0;

    AdsGame() {
        SandboxAds::Options o;
        o.timers = &scene.GetTimers();
        o.failChance = 0;
        // Any showing adds one, a video as well as an interstitial, and a null adds nothing, so
        // the count means interstitials only in tests that start no video.
        o.present = [this](const SandboxAds::Showing* s) { shown += s ? 1 : 0; };
        ads = std::make_unique<SandboxAds>(o);
        Ads::Install(ads.get());
        ads->Start();
        // No interstitial shows until the banner is up, so without this line the tests on this
        // fixture would see none.
        ads->ShowBanner(BannerPosition::Bottom);
        interstitials = scene.CreateObject("Interstitials")->AddComponent<InterstitialSystem>();
        scene.Advance(3.5);
    }
    ~AdsGame() { Ads::Install(nullptr); }
    int Interstitials() const { return shown; }
    void CloseAd() {
        ads->Close();
        scene.Advance(0.05);
    }
};
}  // namespace

TEST(InterstitialSystem, ShowsOnlyOneWithin180SecondsOfTheLastClosing) {
    AdsGame g;
    EXPECT_EQ(g.interstitials->coolDownTime, 180);
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 1);
    g.scene.Advance(30);   // the ad stays up as long as the player looks at it
    g.CloseAd();
    EXPECT_TRUE(g.interstitials->onCooldown);
    g.scene.Advance(10);   // loaded again by now
    ASSERT_TRUE(g.ads->IsInterstitialReady());
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 1);
    // About 175 s have now passed since the closing but 205 s since the ad came up (30 + 10 +
    // 165), so a spacing counted from the showing would let the next request through.
    g.scene.Advance(165);
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 1) << "175 s after closing";
    g.scene.Advance(6);
    EXPECT_FALSE(g.interstitials->onCooldown);
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 2);
}

TEST(InterstitialSystem, DropsARequestWhileNoneIsLoadedOrACardIsInPlayOrBeforeTheGame) {
    AdsGame g;
    g.interstitials->ShowInterstitial();
    g.CloseAd();
    g.interstitials->onCooldown = false;   // the spacing is not what this test is about
    g.interstitials->ShowInterstitial();   // reloading: none ready
    g.scene.Advance(5);
    // An ad is loaded again, so the refusal below is due to the card in play.
    EXPECT_TRUE(g.ads->IsInterstitialReady());
    EXPECT_EQ(g.Interstitials(), 1) << "a dropped request is not remembered";

    g.game.Hub().CallStartScratching();
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 1) << "never over a card in play";
    g.game.Hub().CallCompleteScratching();
    g.interstitials->ShowInterstitial();
    EXPECT_EQ(g.Interstitials(), 2);
}

TEST(InterstitialSystem, NoneBeforeTheBannerMarksTheEndOfStartUp) {
    MonetisationFixture f;
    SandboxAds::Options o;
    o.timers = &f.scene.GetTimers();
    o.failChance = 0;
    SandboxAds ads(o);
    Ads::Install(&ads);
    ads.Start();
    auto* system = f.scene.CreateObject("Interstitials")->AddComponent<InterstitialSystem>();
    f.scene.Advance(4);
    system->ShowInterstitial();
    EXPECT_FALSE(ads.IsShowing());
    ads.ShowBanner(BannerPosition::Bottom);
    // No time passes between the two requests, so the ad was already loaded for the first one and
    // the banner alone makes the difference.
    system->ShowInterstitial();
    EXPECT_TRUE(ads.IsShowing());
    Ads::Install(nullptr);
}

TEST(WatchVideo, TheButtonFollowsReadinessAndAVideoPaysOnceWhenWatchedToTheEnd) {
    AdsGame g;
    Object* a = g.scene.CreateObject("VideoA");
    Button* buttonA = a->AddComponent<Button>();
    WatchVideo* videoA = a->AddComponent<WatchVideo>();
    videoA->analyticsString = "video_shop";
    Object* b = g.scene.CreateObject("VideoB");
    b->AddComponent<Button>();
    WatchVideo* videoB = b->AddComponent<WatchVideo>();
    videoB->analyticsString = "video_nocoins";
    EXPECT_FALSE(buttonA->Interactable());
    g.scene.Advance(5.1);
    EXPECT_TRUE(buttonA->Interactable());

    buttonA->onClick.Invoke();
    EXPECT_TRUE(g.ads->IsShowing());
    // The video reaches its end before it is closed. Both components are alive, yet only the one
    // that started it pays 50000 coins and logs its event.
    g.scene.Advance(15.1);
    g.CloseAd();
    EXPECT_EQ(g.Dao().coins, 150000 + 50000);
    EXPECT_EQ(g.Dao().videosWatched, 1);
    EXPECT_EQ(g.analytics.CountEvents("video_shop"), 1);
    EXPECT_EQ(g.analytics.CountEvents("video_nocoins"), 0);
    ASSERT_EQ(g.analytics.events.back().parameters.size(), 1u);
    EXPECT_EQ(g.analytics.events.back().parameters[0].name, "video_shop");
    EXPECT_EQ(std::get<std::int64_t>(g.analytics.events.back().parameters[0].value), 1);
    const auto writes = g.Counters();
    ASSERT_EQ(writes.size(), 1u);
    EXPECT_EQ(writes[0].path, "user-private/u-shop/analytics/videos-watched");

    // The next video, from the other button, skipped: nothing paid by either.
    g.scene.Advance(5);
    videoB->WatchRewardedVideo();
    g.scene.Advance(4);
    g.ads->Skip();
    g.scene.Advance(0.1);
    EXPECT_EQ(g.Dao().coins, 200000);
    EXPECT_EQ(g.Dao().videosWatched, 1);
}

TEST(Banner, HeightsFollowTheScreen) {
    struct Case {
        float dpi, pixels, banner;
    };
    // The banner follows the height in units of 1/160 inch: 32 units up to 400, 50 up to 720, 90
    // above. So 1920 px at 480 dpi is 640 units and gives 50, which is 150 px; at 320 dpi it is
    // 960 units and gives 90, which is 180 px.
    for (const Case& c : {Case{480, 1920, 150}, Case{320, 1920, 180}, Case{160, 600, 50}, Case{160, 400, 32},
                          Case{160, 721, 90}, Case{160, 720, 50}, Case{160, 401, 50}, Case{240, 960, 75}})
        EXPECT_FLOAT_EQ(Banner::adHeight(c.dpi, c.pixels), c.banner) << c.dpi << " dpi, " << c.pixels << " px";
}

TEST(Banner, ShowBannerLiftsTheInterfaceAboveIt) {
    AdsGame g;
    Device::SetScreen(540, 960, 0.5f);
    Object* canvas = g.scene.CreateObject("MainCanvas");
    canvas->rect.anchorMin = {0, 0};
    canvas->rect.anchorMax = {1, 1};
    canvas->rect.sizeDelta = {-20, 0};   // 20 in from the left, touching the other edges
    canvas->rect.anchoredPosition = {10, 0};
    Banner::ShowBanner(*canvas);
    EXPECT_TRUE(g.ads->IsBannerShown());
    // A 540x960 window shows the 1080x1920 canvas at half size: 75 pixels, 150 canvas units.
    EXPECT_FLOAT_EQ(Banner::adHeight(), 75);
    // Edges are offsets from the stretched anchors with y growing downwards. With a pivot of 0.5,
    // sizeDelta.y = -150 and anchoredPosition.y = -75 put the top at -75 + 75 = 0 and the bottom
    // at -75 - 75 = -150. The inset on the left is gone as well.
    const RectTransform& r = canvas->rect;
    EXPECT_FLOAT_EQ(r.anchoredPosition.x - r.pivot.x * r.sizeDelta.x, 0);        // left
    EXPECT_FLOAT_EQ(r.anchoredPosition.x + (1 - r.pivot.x) * r.sizeDelta.x, 0);  // right
    EXPECT_FLOAT_EQ(r.anchoredPosition.y - r.pivot.y * r.sizeDelta.y, 0);        // top
    EXPECT_FLOAT_EQ(r.anchoredPosition.y + (1 - r.pivot.y) * r.sizeDelta.y, -150);  // bottom
    // The screen is static state that outlives the fixture, so 540x960 must not stay for later
    // tests.
    Device::SetScreen(0, 0, 1);
}
