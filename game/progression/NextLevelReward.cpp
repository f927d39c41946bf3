/*
 * Shows the level after DAO.level and the rewards that reaching it pays. UpdateLevel refreshes
 * number and rows together; it runs at creation, at each show and on OnLevelUp, and leaves
 * everything as it was while there is no DAO. The tooltip runs apart from that: a press flips
 * isShowingToolTip and starts a fade, and OnFrame holds the panel active for as long as the flag
 * is set.
 */
#include "game/progression/NextLevelReward.h"

#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/progression/LevelUpController.h"

void NextLevelReward::OnCreate() {
    if (Object* o = Find(Paths::NEXT_LEVEL)) nextLevelTxt = o->GetComponent<Text>();
    tooltipBox = Find(Paths::TOOLTIP);
    rewardContainer = Find(Paths::REWARD_CONTAINER);
    rowTemplate = Find(Paths::ROW_TEMPLATE);
    if (!nextLevelTxt || !tooltipBox || !rewardContainer || !rowTemplate)
        LOG_WARN("levels: the next-level forecast {} lacks its level text, tooltip, reward container or row template",
                 Owner()->Path());
    Button* button = GetComponent<Button>();
    if (!button)
        if (Object* o = Find("BtnInfo")) button = o->GetComponent<Button>();
    if (button) subs.Add(button->onClick, this, &NextLevelReward::ToggleToolTip);

    // UpdateLevel returns early without a DAO, so this line is what gives nextLevel its value of 1
    // in that case.
    nextLevel = (DAO::instance ? DAO::instance->level : 0) + 1;
    isShowingToolTip = false;
    UpdateLevel();
    if (EventManager::instance) subs.Add(EventManager::instance->OnLevelUp, this, &NextLevelReward::UpdateLevel);
}

void NextLevelReward::OnShow() { UpdateLevel(); }

void NextLevelReward::OnDestroy() { subs.Clear(); }

void NextLevelReward::UpdateLevel() {
    if (!DAO::instance) return;
    nextLevel = DAO::instance->level + 1;
    if (nextLevelTxt) nextLevelTxt->SetText(std::to_string(nextLevel));
    UpdateRewards();
}

void NextLevelReward::UpdateRewards() {
    if (!DAO::instance) return;
    // At level 9 the rows are those of level 10, a multiple of both 5 and 10, so a gem row and a
    // bonus row join the base coins.
    RewardRows::Rebuild(rowTemplate, rewardContainer,
                        RewardRows::For(DAO::instance->level + 1, LevelUpController::Rules().RewardCalc()),
                        ICON_SCALE, rewards);
}

void NextLevelReward::ToggleToolTip() {
    if (!tooltipBox) return;
    Tween::Cancel(*tooltipBox);  // a fade still running from the last press must not undo this one
    if (isShowingToolTip) {
        // The flag drops before the fade ends; were it still set, OnFrame would switch the panel
        // back on right after DisableToolTip.
        isShowingToolTip = false;
        Tween::Fade(*tooltipBox, 0, FADE_SECONDS).OnComplete([this] { DisableToolTip(); });
    } else {
        isShowingToolTip = true;
        tooltipBox->SetActive(true);
        Tween::Fade(*tooltipBox, 1, FADE_SECONDS);
    }
}

void NextLevelReward::DisableToolTip() {
    if (tooltipBox) tooltipBox->SetActive(false);
}

void NextLevelReward::OnFrame(float) {
    if (isShowingToolTip && tooltipBox && !tooltipBox->IsActiveSelf()) tooltipBox->SetActive(true);
}
