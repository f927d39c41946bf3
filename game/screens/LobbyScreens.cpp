#include "game/screens/LobbyScreens.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/cloud/PlayerRecord.h"
#include "game/daily/TimeController.h"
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
        links.clickable = [] { return !TimeController::instance || TimeController::instance->Isgettime(); };
        links.gemsSpent = [] { PlayerRecord::WriteCounter(PlayerRecord::Counter::GemsSpend); };
    }
    if (root.GetComponent<BetChooseScreen>()) ScreenTransitionManager::Register(root, "INOUT");
}

}  // namespace LobbyScreens
