/*
 * Turns a level-up into a filled screen or, during auto-scratch, a replayed animation.
 * LevelUpController calls in after the level has been raised and paid, so the code here reads the
 * new level from DAO. Activating the object leads to OnShow, which fills it; Close deactivates it,
 * and OnHide then lets play go on.
 */
#include "game/progression/LevelUpScreen.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/progression/LevelUpController.h"

void LevelUpScreen::OnCreate() {
    if (Object* o = Find(Paths::LEVEL_VALUE)) levelValueTxt = o->GetComponent<Text>();
    rewardContainer = Find(Paths::REWARD_CONTAINER);
    rowTemplate = Find(Paths::ROW_TEMPLATE);
    if (Owner()->Parent()) levelUpAnimation = Owner()->Parent()->Find(Paths::ANIMATION);
    if (!levelValueTxt || !rewardContainer || !rowTemplate)
        LOG_WARN("levels: the level-up screen {} lacks its level text, reward container or row template", Owner()->Path());
    if (Object* o = Find(Paths::BTN_COLLECT))
        if (auto* button = o->GetComponent<Button>()) subs.Add(button->onClick, this, &LevelUpScreen::Close);
    // The first screen created keeps the link; a later one leaves it alone, and OnDestroy clears
    // it only if it still points to this screen.
    if (LevelUpController::instance && !LevelUpController::instance->levelUpScreen)
        LevelUpController::instance->levelUpScreen = this;
}

void LevelUpScreen::OnDestroy() {
    subs.Clear();
    if (LevelUpController::instance && LevelUpController::instance->levelUpScreen == this)
        LevelUpController::instance->levelUpScreen = nullptr;
}

void LevelUpScreen::PlayLevelUpAnimation() {
    const GameController* game = GameController::instance;
    if (game && game->isAutoScratching) {
        if (!levelUpAnimation) return;
        // An animation still on from the previous level-up is switched off first, since activating
        // an active object does nothing and it would not replay.
        if (levelUpAnimation->IsActiveSelf()) levelUpAnimation->SetActive(false);
        levelUpAnimation->SetActive(true);
        return;
    }
    Owner()->SetActive(true);  // already shown: nothing happens
}

void LevelUpScreen::OnShow() {
    if (GameController::instance) GameController::instance->isPlayingLevelUp = true;
    UpdateRewards();
    if (levelValueTxt && DAO::instance) levelValueTxt->SetText(std::to_string(DAO::instance->level));
}

void LevelUpScreen::OnHide() {
    // Cleared before the event below, so its listeners already see the level-up as over.
    if (GameController::instance) GameController::instance->isPlayingLevelUp = false;
    // Only the player's close finishes the screen: leaving the game screen
    // (an ancestor hidden) keeps it open for the return, and a scene being
    // torn down must not deal cards.
    if (Owner()->IsActiveSelf() || Owner()->IsDestroying()) return;
    if (EventManager::instance) EventManager::instance->CallCompleteScratching();
}

void LevelUpScreen::UpdateRewards() {
    if (!DAO::instance) return;
    // The level was raised before this runs, so the reward is worked out at level - 1: on reaching
    // level 5 the rows show what leaving level 4 paid.
    RewardRows::Rebuild(rowTemplate, rewardContainer,
                        RewardRows::For(DAO::instance->level, LevelUpController::Rules().RewardCalcCurrentLevel()), 1,
                        rewards);
}

void LevelUpScreen::UpdateBet() {
    if (!DAO::instance) return;
    DAO& dao = *DAO::instance;
    // The division is between integers: levels 3 and 4 both add 20000, level 5 adds 30000.
    if (dao.level >= 3) dao.lowBetMax += ((dao.level + 1) / 2) * 10000.0;
}

void LevelUpScreen::Close() { Owner()->SetActive(false); }
