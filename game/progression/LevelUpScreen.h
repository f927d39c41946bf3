#pragma once
// The level-up screen: the level just reached and the rewards just paid.
// While auto-scratch runs it stays hidden and a small non-blocking
// animation plays instead, once per level-up. Shown, it marks the play
// controller's `isPlayingLevelUp`; closed by the player, it clears it and
// raises OnCompleteScratching (one more trophy check for the card).
//
// Children of its object: "Panel/Level/Value" (levelValueTxt),
// "Panel/Rewards" (rewardContainer), "RowTemplate" (the row template),
// "Panel/BtnCollect" (closes it). Its sibling "LevelUpAnimation" is the
// small animation.
#include <array>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/progression/RewardRows.h"

class Text;

class LevelUpScreen : public Component {
public:
    LevelUpScreen() = default;

    struct Paths {
        static constexpr const char* LEVEL_VALUE = "Panel/Level/Value";
        static constexpr const char* REWARD_CONTAINER = "Panel/Rewards";
        static constexpr const char* ROW_TEMPLATE = "RowTemplate";
        static constexpr const char* BTN_COLLECT = "Panel/BtnCollect";
        static constexpr const char* ANIMATION = "LevelUpAnimation";   // a sibling of the screen
    };

    Fresh<Text*> levelValueTxt{nullptr};                         // the level just reached
    Fresh<Object*> rewardContainer{nullptr};                     // parent of the reward rows
    Fresh<Object*> rowTemplate{nullptr};
    Fresh<std::array<Object*, RewardRows::MAX_ROWS>> rewards{};  // the rows, emptied on every refresh
    Fresh<Object*> levelUpAnimation{nullptr};                    // the small animation used while auto-scratching

    void PlayLevelUpAnimation();   // from LevelUpController.ShowLevelUpScreen
    void UpdateRewards();          // the rows of the level reached: RewardCalcCurrentLevel at `level`
    void UpdateBet();              // nothing calls it: from level 3, lowBetMax += ((level + 1) / 2) x 10000
    void Close();                  // the collect button

    void OnCreate() override;      // binds its pieces; links itself to the level rules
    void OnShow() override;        // isPlayingLevelUp, rows, level text
    void OnHide() override;        // closed: isPlayingLevelUp off, OnCompleteScratching
    void OnDestroy() override;

private:
    Subscriptions subs;
};
