#pragma once
// The monetisation subsystem as the screen builder and start-up see it: its
// component types, its screens (shop.json, sandbox.json), and the platform
// services this machine runs in place of the phone's: the sandbox store and
// ads service and the JSON-lines analytics, installed for the run.
#include <string>

class ComponentRegistry;
class Object;
class Scene;

namespace Monetisation {
void Register(ComponentRegistry& registry);   // ShopScreen, NoGemsPopUp, BuyButton, WatchVideo, GameAnalytics, ...
void Wire(Object& screen);                    // each of its screens, before attaching

struct Services {
    std::string assetsDir;   // where store/products.json is
    std::string dataDir;     // the data folder; "" keeps nothing (a throwaway run)
};
// Installs the sandbox store, ads and analytics on this scene's timers and
// starts them; makes the products controller and the interstitial system,
// and initialises the products once the store is ready (polled every 0.1 s).
void InstallServices(Scene& scene, const Services& services);
void UninstallServices();   // before the scene goes (tests)
}  // namespace Monetisation
