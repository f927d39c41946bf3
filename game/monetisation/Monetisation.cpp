/*
 * Brings the platform services of one run up and down and gives the start-up chain its steps.
 * InstallServices puts the sandbox store, ads and analytics into their global slots, with a
 * ServiceHost in the scene owning them, since their timers belong to that scene. Purchases and ads
 * reach the player through callbacks that look up the sheet and the ad view when needed. After
 * that the store must be started, polled until ready, and only then asked for products, either by
 * the timer here or step by step from outside.
 */
#include "game/monetisation/Monetisation.h"

#include <memory>
#include <vector>

#include "engine/device/Device.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/monetisation/Banner.h"
#include "game/monetisation/BuyButton.h"
#include "game/monetisation/GameAnalytics.h"
#include "game/monetisation/InterstitialSystem.h"
#include "game/monetisation/NoGemsPopUp.h"
#include "game/monetisation/ProductsController.h"
#include "game/monetisation/SandboxViews.h"
#include "game/monetisation/ShopScreen.h"
#include "game/monetisation/WatchVideo.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/analytics/JsonLinesAnalytics.h"

namespace Monetisation {

namespace {
constexpr const char* SANDBOX_VIEWS = "SandboxViews";   // the root of sandbox.json: over the screens, never lifted

// Owns the sandboxes for as long as the scene whose timers they run on: they
// leave with it, taking themselves out of the service slots.
class ServiceHost : public Component {
public:
    std::unique_ptr<SandboxStore> store;
    std::unique_ptr<SandboxAds> ads;
    std::unique_ptr<JsonLinesAnalytics> analytics;
    std::unique_ptr<AnalyticsUploader> uploader;

    // The host whose services are installed. It is null before InstallServices and after Release,
    // so the functions below test it first.
    static inline ServiceHost* live = nullptr;

    void OnCreate() override { live = this; }
    void OnDestroy() override { Release(); }
    // Runs from UninstallServices and again from OnDestroy; the second run finds the pointers
    // empty. Each slot is emptied only if it still holds this host's service, so a late OnDestroy
    // cannot remove what a newer host installed.
    void Release() {
        uploader.reset();
        if (analytics && &Analytics::Events() == analytics.get()) Analytics::Install(nullptr, nullptr);
        if (ads && Ads::Get() == ads.get()) Ads::Install(nullptr);
        if (store && Store::Get() == store.get()) Store::Install(nullptr);
        if (AdView::instance && AdView::instance->ads == ads.get()) AdView::instance->ads = nullptr;
        // Destroyed only now, when the slots and the ad view no longer point at them.
        analytics.reset();
        ads.reset();
        store.reset();
        // A released host stays in its scene until that goes, and by then `live` may already be a
        // newer host.
        if (live == this) live = nullptr;
    }
};
}  // namespace

// ProductsController and InterstitialSystem are not registered, because InstallServices adds them
// to the host itself.
void Register(ComponentRegistry& r) {
    r.Register<ShopScreen>("ShopScreen");
    r.Register<NoGemsPopUp>("NoGemsPopUp");
    r.Register<BuyButton>("BuyButton");
    r.Register<WatchVideo>("WatchVideo");
    r.Register<GameAnalytics>("GameAnalytics");
    r.Register<PurchaseSheet>("PurchaseSheet");
    r.Register<AdView>("AdView");
}

void Wire(Object& screen) {
    // The shop opens by name too: from the lobby's menu and `scratch --screen ShopScreen`.
    if (Object* shop = screen.Find("ShopScreen"); shop && shop->GetComponent<ShopScreen>())
        ScreenTransitionManager::Register(*shop, "INOUT");
    if (InterstitialSystem* ads = InterstitialSystem::instance) ads->Attach();   // the navigation is built by now
    // InstallServices sets the same pointer, so the view gets its service whichever of the two,
    // screens or services, comes first.
    if (AdView* view = screen.GetComponentInChildren<AdView>()) view->ads = ServiceHost::live ? ServiceHost::live->ads.get() : nullptr;
}

void InstallServices(Scene& scene, const Services& s) {
    UninstallServices();
    Object* host = scene.CreateObject("Monetisation");
    ServiceHost& live = *host->AddComponent<ServiceHost>();
    SandboxStore::Options store;
    store.catalogueFile = s.assetsDir + "/store/products.json";
    store.country = Device::SystemLanguage().empty() ? "en_US" : Device::SystemLanguage();
    store.dataDir = s.dataDir;
    store.timers = &scene.GetTimers();
    // The sheet is looked up at each purchase, so one loaded after this call is still found.
    store.sheet = [](const StoreProduct& product, SandboxStore::Answer answer) {
        if (PurchaseSheet::instance) PurchaseSheet::instance->Show(product, std::move(answer));
        else answer(SheetAnswer::Buy);   // no sheet on screen (a run without the overlays): a test purchase
    };
    live.store = std::make_unique<SandboxStore>(store);
    Store::Install(live.store.get());

    SandboxAds::Options ads;
    ads.dataDir = s.dataDir;
    ads.timers = &scene.GetTimers();
    ads.seed = 0x5EED;
    ads.present = [](const SandboxAds::Showing* showing) {
        if (AdView::instance) AdView::instance->Present(showing);
    };
    live.ads = std::make_unique<SandboxAds>(ads);
    Ads::Install(live.ads.get());
    if (AdView::instance) AdView::instance->ads = live.ads.get();

    // Without a data folder the analytics slots stay empty and Uploader() returns null; an upload
    // needs both the folder and a send function.
    if (!s.dataDir.empty()) {
        live.analytics = std::make_unique<JsonLinesAnalytics>(s.dataDir);
        Analytics::Install(live.analytics.get(), live.analytics.get());
        if (s.uploadEvents)
            live.uploader = std::make_unique<AnalyticsUploader>(
                AnalyticsUploader::Options{s.dataDir, s.uploadEvents, &scene.GetTimers()});
    }

    host->AddComponent<ProductsController>();
    host->AddComponent<InterstitialSystem>();
    live.ads->Start();
    if (!s.startStore) return;
    StartStore();
    // The callback must cancel its own timer, but the handle is known only after Every returns, so
    // both share it through the pointer.
    auto poll = std::make_shared<Timers::Handle>(0);
    *poll = scene.GetTimers().Every(0.1, 0.1, [poll, &scene] {
        // With the store slot empty this is false too, and the poll simply goes on.
        if (!StoreReady()) return;
        scene.GetTimers().Cancel(*poll);
        InitProducts();
    });
}

AnalyticsUploader* Uploader() { return ServiceHost::live ? ServiceHost::live->uploader.get() : nullptr; }

void StartStore() {
    // Starts the host's own sandbox, whereas StoreReady asks whatever service is in the slot.
    if (ServiceHost::live && ServiceHost::live->store) ServiceHost::live->store->Start();
}

bool StoreReady() {
    StoreService* store = Store::Get();
    return store && store->IsInitialized();
}

void InitProducts() {
    if (ProductsController::instance) ProductsController::instance->Init();
}

bool AdsConsent() {
    AdsService* ads = Ads::Get();
    return ads && ads->HasConsent();
}

void GrantAdsConsent() {
    if (AdsService* ads = Ads::Get()) ads->GrantConsent();
}

void ShowBanner(Object& canvas) {
    std::vector<Object*> screens;
    Object* views = nullptr;
    for (const auto& child : canvas.Children()) {
        // The sandbox views are kept out of the lifted screens: they hold the banner itself.
        if (child->Name() == SANDBOX_VIEWS) views = child.get();
        else screens.push_back(child.get());
    }
    Banner::ShowBanner(screens);
    Object* banner = views ? views->Find("Banner") : nullptr;
    // The screens have already been lifted at this point, even when there is no banner object to
    // draw.
    if (!banner) return;
    banner->rect.sizeDelta.y = Banner::adHeightInCanvasUnits();
    banner->SetActive(Ads::Get() && Ads::Get()->IsBannerShown());
}

void UninstallServices() {
    if (ServiceHost::live) ServiceHost::live->Release();
}

}  // namespace Monetisation
