#include "game/screens/LobbyScreens.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/cloud/PlayerRecord.h"
#include "game/monetisation/ProductsController.h"
#include "game/progression/BetChoose.h"
#include "game/progression/Lobby.h"
#include "game/progression/LobbyController.h"
#include "game/ui/ScreenTransitionManager.h"

namespace LobbyScreens {

void Register(ComponentRegistry& r) {
    r.Register<Lobby>("Lobby");
    r.Register<LobbyController>("LobbyController");
    r.Register<BetChooseScreen>("BetChooseScreen");
    r.Register<BetChoose>("BetChoose");
}

void Wire(Object& root) {
    if (root.GetComponent<Lobby>()) {
        ScreenTransitionManager::Register(root, "POPUPOUT");
        LobbyController::Services& links = LobbyController::Links();
        // No clickable guard: choosing and buying games needs no day, so they
        // play while the studio's time is unreachable (only the daily features wait for it).
        links.gemsSpent = [] { PlayerRecord::WriteCounter(PlayerRecord::Counter::GemsSpend); };
        // The offer banners' prices, coins and ownership are the shop's (the products come before the lobby).
        links.price = [](const std::string& product) {
            return ProductsController::instance ? ProductsController::instance->LocalizedPrice(product) : std::string();
        };
        links.owned = [](const std::string& product) {
            return ProductsController::instance && ProductsController::instance->IsOwned(product);
        };
        links.dailyDealBoughtToday = [] { return ProductsController::instance && ProductsController::instance->VerifyDailyDeal(); };
        links.coinsFirstTimeDeal = [] { return ProductsController::instance ? ProductsController::instance->coinsFirstTimeDeal : 0.0; };
        links.coinsDailyDeal = [] { return ProductsController::instance ? ProductsController::instance->coinsDailyDeal : 0.0; };
    }
    if (root.GetComponent<BetChooseScreen>()) ScreenTransitionManager::Register(root, "INOUT");
}

}  // namespace LobbyScreens
