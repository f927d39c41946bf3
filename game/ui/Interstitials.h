#pragma once
// How navigation asks for an interstitial at its fixed screen changes. The
// navigation only asks; the ads side decides whether one is loaded and due.
//
//     ScreenTransitionManager::instance->SetInterstitials(&interstitialSystem);

class InterstitialRequests {
public:
    virtual ~InterstitialRequests() = default;
    virtual void ShowInterstitial() = 0;  // the ads side decides whether one shows
};
