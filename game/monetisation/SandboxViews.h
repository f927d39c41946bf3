#pragma once
// What the sandbox store and ads service show over the game, as their real
// counterparts draw their own sheets and ad views: the purchase sheet (buy,
// cancel, a declined payment) and the ad view (an interstitial's close; a
// rewarded video's countdown, skip, and close once watched). Both are in
// sandbox.json, loaded last so they cover every screen.
#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "platform/ads/SandboxAds.h"
#include "platform/store/SandboxStore.h"

class Text;

class PurchaseSheet : public Singleton<PurchaseSheet> {
public:
    // The store's sheet: shows the product and its price; the player's answer goes back once.
    void Show(const StoreProduct& product, SandboxStore::Answer answer);
    void Answer(SheetAnswer answer);   // its buttons; hides the sheet

    void OnCreate() override;
    void OnDestroy() override;

private:
    SandboxStore::Answer pending;
    Subscriptions subs;
};

class AdView : public Singleton<AdView> {
public:
    SandboxAds* ads = nullptr;   // the service whose buttons these are; set when the services are installed

    void Present(const SandboxAds::Showing* showing);   // follows what the service shows; null hides the view

    void OnCreate() override;
    void OnDestroy() override;

private:
    Subscriptions subs;
};
