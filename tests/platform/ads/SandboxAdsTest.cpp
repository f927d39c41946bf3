// The sandbox ads service: loads after a delay and retries a failed load,
// the interstitial's close, the rewarded video's countdown, skip and
// completion, what the game's ad view is told, and the consent kept.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "platform/ads/SandboxAds.h"

namespace {
// Runs the sandbox ads on a hand-advanced scene's timers, so loading, retries and the countdown
// pass without real waiting. The rig writes down what the service reports in two lists: outcomes
// for its notifications and shown for each update of the ad view. Tests advance past the load,
// show an ad, end it, and advance again, because notifications arrive only as the scene runs.
// Consent is the exception: it is kept in a directory and read by a second rig.
struct AdsRig {
    Scene scene{std::make_unique<ManualTimeSource>()};
    std::vector<std::string> outcomes;
    std::vector<int> shown;   // secondsLeft of each view update; -1 for nothing shown
    // Declared last and so destroyed first, while the scene's timers and the lists its callbacks
    // write to still exist.
    std::unique_ptr<SandboxAds> ads;

    explicit AdsRig(double failChance = 0, std::string dataDir = "") {
        SandboxAds::Options o;
        o.dataDir = dataDir;
        o.timers = &scene.GetTimers();
        o.failChance = failChance;
        // A null pointer means that the view has been cleared, recorded as -1 to keep it apart
        // from a countdown that has reached 0.
        o.present = [this](const SandboxAds::Showing* s) { shown.push_back(s ? s->secondsLeft : -1); };
        ads = std::make_unique<SandboxAds>(o);
        ads->rewardedCompleted.Subscribe(this, [this](const std::string&, const std::string& p) { outcomes.push_back("completed " + p); });
        ads->rewardedSkipped.Subscribe(this, [this](const std::string&, const std::string& p) { outcomes.push_back("skipped " + p); });
        ads->interstitialCompleted.Subscribe(this, [this](const std::string&, const std::string& p) { outcomes.push_back("closed " + p); });
        // Started after the subscriptions, so no notification can come before someone listens.
        ads->Start();
    }
};
}  // namespace

TEST(SandboxAds, AdsAreReadyOnlyAfterLoadingAndAFailedLoadTriesAgain) {
    AdsRig rig;
    // Nothing is ready at 2.9 s and both kinds are at 3.1 s, which places the end of the load
    // between them.
    rig.scene.Advance(2.9);
    EXPECT_FALSE(rig.ads->IsInterstitialReady());
    EXPECT_FALSE(rig.ads->IsRewardedReady());
    rig.scene.Advance(0.2);
    EXPECT_TRUE(rig.ads->IsInterstitialReady());
    EXPECT_TRUE(rig.ads->IsRewardedReady());

    // A chance of 1 makes every load fail, so a minute of retries still leaves nothing ready.
    AdsRig failing(1.0);
    failing.scene.Advance(60);
    EXPECT_FALSE(failing.ads->IsInterstitialReady());
}

TEST(SandboxAds, TheInterstitialClosesWithItsButtonAndTheNextOneLoads) {
    AdsRig rig;
    rig.scene.Advance(3.1);
    rig.ads->ShowInterstitial();
    ASSERT_NE(rig.ads->Current(), nullptr);
    EXPECT_TRUE(rig.ads->Current()->canClose);
    EXPECT_FALSE(rig.ads->IsInterstitialReady());
    EXPECT_FALSE(rig.ads->IsRewardedReady()) << "no second ad over a showing one";
    // Clears the current ad at once, but the outcome is only queued; the next advance delivers it.
    rig.ads->Close();
    EXPECT_EQ(rig.ads->Current(), nullptr);
    EXPECT_TRUE(rig.outcomes.empty()) << "the notification comes through the main-thread queue";
    rig.scene.Advance(0.1);
    EXPECT_EQ(rig.outcomes, (std::vector<std::string>{"closed interstitial"}));
    rig.scene.Advance(3.1);
    EXPECT_TRUE(rig.ads->IsInterstitialReady());
}

TEST(SandboxAds, TheVideoCountsDownAndPaysOnlyWhenWatchedToTheEnd) {
    AdsRig rig;
    rig.scene.Advance(3.1);
    rig.ads->ShowRewarded();
    // The video runs 15 s, so 10 are left after 5. The extra 0.05 s puts the check just past the
    // fifth second's tick.
    rig.scene.Advance(5.05);
    EXPECT_EQ(rig.ads->Current()->secondsLeft, 10);
    rig.ads->Close();   // no close before the end
    EXPECT_NE(rig.ads->Current(), nullptr);
    // Skipping works while closing is still refused, and reports a skip instead of a completion.
    rig.ads->Skip();
    rig.scene.Advance(0.1);
    EXPECT_EQ(rig.outcomes, (std::vector<std::string>{"skipped rewarded"}));

    // The next video has to load before it can be shown.
    rig.scene.Advance(3.1);
    rig.ads->ShowRewarded();
    rig.scene.Advance(15.05);
    EXPECT_EQ(rig.ads->Current()->secondsLeft, 0);
    EXPECT_TRUE(rig.ads->Current()->canClose);
    rig.ads->Close();
    rig.scene.Advance(0.1);
    // The list still holds the earlier skip, so only its last entry is compared.
    EXPECT_EQ(rig.outcomes.back(), "completed rewarded");
    EXPECT_EQ(rig.shown.back(), -1);
}

TEST(SandboxAds, ConsentIsKeptOnTheDevice) {
    const auto dir = std::filesystem::temp_directory_path() / ("ads-test-" + std::to_string(::getpid()));
    // Removes anything left by an earlier run with the same process id, which would make the first
    // check find consent already given.
    std::filesystem::remove_all(dir);
    {
        AdsRig rig(0, dir.string());
        EXPECT_FALSE(rig.ads->HasConsent());
        rig.ads->GrantConsent();
        EXPECT_TRUE(rig.ads->HasConsent());
    }
    // The first rig is gone by now, so the directory is all that the two have in common and the
    // consent must come from there.
    AdsRig again(0, dir.string());
    EXPECT_TRUE(again.ads->HasConsent());
    std::filesystem::remove_all(dir);
}
