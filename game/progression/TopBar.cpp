#include "game/progression/TopBar.h"

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/core/DAO.h"
#include "game/core/PlayerPictures.h"
#include "game/play/GameController.h"
#include "game/progression/Lobby.h"
#include "game/progression/TopMenu.h"

namespace TopBar {

void Register(ComponentRegistry& r) { r.Register<TopMenu>("TopMenu"); }

void Wire(Object& root) {
    Object* menu = root.Find(MENU);
    if (!menu) {
        LOG_WARN("top bar: {} has no {}", root.Name(), MENU);
        return;
    }
    // The bar's avatar and border become the player state's, with the record's pictures.
    if (DAO* dao = DAO::instance) {
        PlayerPictures::TakeOver(menu->Find(AVATAR), dao->playerAvatar);
        PlayerPictures::TakeOver(menu->Find(BORDER), dao->playerBorder);
    }
    // The lobby has a bar of its own, a copy of this one; its pictures follow
    // the player state's through its TopMenu.
    if (Lobby::instance)
        if (Object* lobbySlot = Lobby::instance->Owner()->Find(Lobby::Paths::TOP_BAR_SLOT)) menu->Clone(lobbySlot);
    Object* game = GameController::instance ? GameController::instance->Owner() : nullptr;
    Object* slot = game ? game->Find(SLOT) : nullptr;
    if (!slot) {
        LOG_INFO("top bar: no game screen attach point {}; the bar stays under {}", SLOT, root.Name());
        return;
    }
    slot->Adopt(root.Release(menu));
}

}  // namespace TopBar
