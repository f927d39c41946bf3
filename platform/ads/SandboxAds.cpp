/*
 * Simulates an ads service with timers. Start schedules a load of each kind; a finished load sets
 * a flag that the matching Show call uses up, and showing then holds the one ad on screen. Close
 * and Skip lead to End, which clears it, schedules the next load of that kind and posts the
 * outcome to the main thread.
 */
#include "platform/ads/SandboxAds.h"

#include <cassert>

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/DeviceFiles.h"

namespace {
AdsService* installed = nullptr;
constexpr const char* NETWORK = "sandbox";
const char* Placement(SandboxAds::Kind kind) {
    return kind == SandboxAds::Kind::Interstitial ? "interstitial" : "rewarded";
}
}  // namespace

namespace Ads {
// Only the pointer is kept: the caller still owns the service and has to replace or remove it here
// before destroying it.
void Install(AdsService* service) { installed = service; }
AdsService* Get() { return installed; }
}  // namespace Ads

std::string SandboxAds::ConsentFile(const std::string& dataDir) { return dataDir + "/ads-consent"; }

SandboxAds::SandboxAds(Options o) : options(std::move(o)), random(options.seed) {
    assert(options.timers && "the sandbox ads run their delays on the scene's timers");
    if (!options.dataDir.empty()) {
        const std::optional<std::string> kept = DeviceFiles::Read(ConsentFile(options.dataDir));
        // A prefix test, so the line break GrantConsent writes after the word does not matter; a
        // missing file means no consent.
        consent = kept && kept->rfind("granted", 0) == 0;
    }
}

// Pending loads and the countdown capture this, so they must not outlive it.
SandboxAds::~SandboxAds() { options.timers->CancelOwner(this); }

void SandboxAds::Start() {
    if (started) return;
    started = true;
    Load(Kind::Interstitial, options.loadSeconds);
    Load(Kind::Rewarded, options.loadSeconds);
}

void SandboxAds::Load(Kind kind, double after) {
    options.timers->After(
        after,
        [this, kind] {
            // With failChance 0.25 a draw of 0.2 fails and one of 0.3 loads. Retries have no
            // limit.
            if (random.Unit() < options.failChance) {
                LOG_INFO("ads: the {} failed to load; trying again in {} s", Placement(kind), options.retrySeconds);
                Load(kind, options.retrySeconds);
                return;
            }
            (kind == Kind::Interstitial ? interstitialLoaded : rewardedLoaded) = true;
            LOG_INFO("ads: a {} is ready", Placement(kind));
        },
        this);
}

void SandboxAds::ShowInterstitial() {
    if (!IsInterstitialReady()) {
        LOG_WARN("ads: an interstitial was asked for while none is ready");
        return;
    }
    interstitialLoaded = false;
    LOG_INFO("ads: showing the interstitial");
    showing = Showing{Kind::Interstitial, 0, true};
    Changed();
}

void SandboxAds::ShowRewarded() {
    if (!IsRewardedReady()) {
        LOG_WARN("ads: a rewarded video was asked for while none is ready");
        return;
    }
    rewardedLoaded = false;
    LOG_INFO("ads: showing a rewarded video of {} s", options.videoSeconds);
    // A length of zero can be closed at once. From 3, the ticks leave 2, 1 and 0, and the last one
    // allows closing.
    showing = Showing{Kind::Rewarded, options.videoSeconds, options.videoSeconds <= 0};
    countdown = options.timers->Every(
        1, 1,
        [this] {
            if (!showing || showing->kind != Kind::Rewarded || showing->secondsLeft <= 0) return;
            if (--showing->secondsLeft == 0) {
                showing->canClose = true;
                options.timers->Cancel(countdown);
                countdown = 0;
            }
            Changed();
        },
        this);
    Changed();
}

void SandboxAds::Close() {
    if (!showing || !showing->canClose) return;  // a video still counting down has only its skip
    End(showing->kind == Kind::Interstitial ? interstitialCompleted : rewardedCompleted);
}

void SandboxAds::Skip() {
    if (!showing || showing->kind != Kind::Rewarded) return;
    if (showing->canClose) {
        Close();  // past the end a skip is a close: the video was watched
        return;
    }
    End(rewardedSkipped);
}

void SandboxAds::End(Outcome& outcome) {
    // Copied before the reset, since the load and the notification below still need it.
    const Kind kind = showing->kind;
    showing.reset();
    if (countdown) options.timers->Cancel(countdown);
    countdown = 0;
    Changed();
    Load(kind, options.loadSeconds);
    std::weak_ptr<int> live = alive;
    // The outcome is a member of this object, so the posted call checks that the object still
    // exists before using the reference.
    MainThread::Post([live, &outcome, kind] {
        if (!live.expired()) outcome.Invoke(NETWORK, Placement(kind));
    });
}

void SandboxAds::Changed() {
    if (options.present) options.present(Current());
}

void SandboxAds::ShowBanner(BannerPosition) {
    if (bannerShown) return;
    bannerShown = true;
    LOG_INFO("ads: the banner is shown at the bottom");
}

void SandboxAds::GrantConsent() {
    consent = true;
    // Without a data folder the consent lasts only as long as this object.
    if (options.dataDir.empty()) return;
    std::string error;
    if (!DeviceFiles::EnsureFolder(options.dataDir, error) ||
        !DeviceFiles::WriteAtomically(ConsentFile(options.dataDir), "granted\n", error))
        LOG_ERROR("ads: the consent could not be kept: {}", error);
}
