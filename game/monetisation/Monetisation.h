#pragma once
// The monetisation subsystem as the screen builder and start-up see it: its
// component types, its screens (shop.json, sandbox.json), and the platform
// services this machine runs in place of the phone's: the sandbox store and
// ads service and the JSON-lines analytics, installed for the run.
#include <string>

#include "platform/analytics/AnalyticsUploader.h"

class ComponentRegistry;
class Object;
class Scene;

namespace Monetisation {
void Register(ComponentRegistry& registry);   // ShopScreen, NoGemsPopUp, BuyButton, WatchVideo, GameAnalytics, ...
void Wire(Object& screen);                    // each of its screens, before attaching

struct Services {
    std::string assetsDir;   // where store/products.json is
    std::string dataDir;     // the data folder; "" keeps nothing (a throwaway run)
    // Start the store at once and set the products once it is ready (polled
    // every 0.1 s); false when the start-up chain does it step by step.
    bool startStore = true;
    // Sends the analytics log to the server in batches (Cloud::uploadEvents);
    // empty when there is no server: the log stays on the device.
    AnalyticsUploader::Send uploadEvents;
};
// Installs the sandbox store, ads and analytics on this scene's timers and
// starts the ads; makes the products controller and the interstitial system.
void InstallServices(Scene& scene, const Services& services);
void UninstallServices();   // before the scene goes (tests)
AnalyticsUploader* Uploader();   // the analytics upload of this run; null when nothing is sent

// The start-up chain's steps in this subsystem (LoginController's hooks).
void StartStore();          // initStore: the store starts initialising; again does nothing
bool StoreReady();          // storeInitialized: the store has its catalogue
void InitProducts();        // initProducts: the product table (ProductsController::Init)
bool AdsConsent();          // adsConsent: the ads service's data-privacy flag
void GrantAdsConsent();     // grantAdsConsent: the player accepted the terms; the ads service keeps it
// showBanner: the banner at the bottom of the canvas, drawn with the
// sandbox views, and every screen of the canvas lifted above it.
void ShowBanner(Object& canvas);
}  // namespace Monetisation
