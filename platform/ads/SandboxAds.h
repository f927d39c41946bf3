#pragma once
// The ads service of this machine, behaving like a real one in its test
// mode: each kind of ad (interstitial, rewarded video) loads for a while
// after Start and after each showing, and a load can fail (then it tries
// again later); an interstitial shows a close button at once; a rewarded
// video counts down its seconds, can be skipped at any time (no reward)
// and, once the countdown is over, closed with its reward. The consent is
// kept in the data folder ("ads-consent").
//
// Time: every delay and the countdown run on the Timers given (the
// scene's); outcomes reach the main thread through MainThread::Post.
//
// What is on screen is the game's (Options::present): the service says what
// is showing and the game draws it and answers with Close or Skip, as a
// real SDK's own ad view would.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/time/Random.h"
#include "engine/time/Timers.h"
#include "platform/ads/Ads.h"

class SandboxAds final : public AdsService {
public:
    enum class Kind { Interstitial, Rewarded };
    struct Showing {
        Kind kind;
        int secondsLeft;   // rewarded: the countdown; 0 once it may be closed with its reward
        bool canClose;     // interstitial always; rewarded once the countdown is over
    };
    using Present = std::function<void(const Showing* showing)>;  // what is on screen now; null: nothing

    struct Options {
        std::string dataDir;          // where the consent is kept; "" keeps nothing
        Timers* timers = nullptr;     // required: the scene's timers
        double loadSeconds = 3;       // time a load takes
        double retrySeconds = 15;     // wait after a failed load
        double failChance = 0.2;      // chance that a load fails (0 in tests that want certainty)
        int videoSeconds = 15;        // length of a rewarded video
        std::uint64_t seed = 1;       // of the load failures
        Present present;              // the game's ad view
    };

    static std::string ConsentFile(const std::string& dataDir);

    explicit SandboxAds(Options options);
    ~SandboxAds() override;

    void Start();   // begins loading both kinds; once, at start-up

    bool IsRewardedReady() const override { return rewardedLoaded && !showing; }
    void ShowRewarded() override;
    bool IsInterstitialReady() const override { return interstitialLoaded && !showing; }
    void ShowInterstitial() override;
    bool IsShowing() const override { return showing.has_value(); }
    void ShowBanner(BannerPosition position) override;
    bool IsBannerShown() const override { return bannerShown; }
    void GrantConsent() override;
    bool HasConsent() const override { return consent; }

    // The ad view's buttons.
    void Close();   // the interstitial's close, or the finished video's: ends it (the video with its reward)
    void Skip();    // the video's skip before the end: ends it without reward
    const Showing* Current() const { return showing ? &*showing : nullptr; }

private:
    void Load(Kind kind, double after);
    void End(Outcome& outcome);
    void Changed();

    Options options;
    Random random;
    bool started = false;
    bool interstitialLoaded = false;
    bool rewardedLoaded = false;
    bool bannerShown = false;
    bool consent = false;
    std::optional<Showing> showing;
    Timers::Handle countdown = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};
