#include "game/progression/TopBar.h"

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/play/GameController.h"
#include "game/progression/TopMenu.h"

namespace TopBar {

void Register(ComponentRegistry& r) { r.Register<TopMenu>("TopMenu"); }

void Wire(Object& root) {
    Object* menu = root.Find(MENU);
    if (!menu) {
        LOG_WARN("top bar: {} has no {}", root.Name(), MENU);
        return;
    }
    Object* game = GameController::instance ? GameController::instance->Owner() : nullptr;
    Object* slot = game ? game->Find(SLOT) : nullptr;
    if (!slot) {
        LOG_INFO("top bar: no game screen attach point {}; the bar stays under {}", SLOT, root.Name());
        return;
    }
    slot->Adopt(root.Release(menu));
}

}  // namespace TopBar
