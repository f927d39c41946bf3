/*
 * Hands the daily layout to its features, then moves its button to the game screen if both ends
 * exist.
 */
#include "game/screens/DailyLayer.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "game/daily/DailyComponents.h"
#include "game/play/GameController.h"

namespace DailyLayer {

void Wire(Object& root) {
    DailyComponents::Wire(root);  // first: it finds the button under the root
    Object* button = root.Find(BUTTON);
    Object* game = GameController::instance ? GameController::instance->Owner() : nullptr;
    Object* slot = game ? game->Find(SLOT) : nullptr;
    if (!button || !slot) {
        LOG_INFO("daily: no game screen placeholder {}; {} stays under {}", SLOT, BUTTON, root.Name());
        return;
    }
    // Both pointers were checked above, so the button never leaves its root without a new parent.
    slot->Adopt(root.Release(button));
}

}  // namespace DailyLayer
