#pragma once
// The next-level forecast: the number of the coming level and, in a
// tooltip that fades in and out over 0.2 s, the rewards its level-up pays
// (RewardCalc at the current level; gem and bonus rows by level + 1).
//
// Children of its object: "Level/Value" (nextLevelTxt), "Tooltip"
// (tooltipBox, with a FadeGroup), "Tooltip/Rewards" (rewardContainer),
// "RowTemplate". A Button on its object, or on "BtnInfo", toggles the tooltip.
#include <array>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/progression/RewardRows.h"

class Text;

class NextLevelReward : public Component {
public:
    NextLevelReward() = default;

    struct Paths {
        static constexpr const char* NEXT_LEVEL = "Level/Value";
        static constexpr const char* TOOLTIP = "Tooltip";
        static constexpr const char* REWARD_CONTAINER = "Tooltip/Rewards";
        static constexpr const char* ROW_TEMPLATE = "RowTemplate";
    };
    static constexpr float FADE_SECONDS = 0.2f;
    static constexpr float ICON_SCALE = 0.5f;   // the forecast's icons are half their picture's size

    Fresh<int> nextLevel{1};                                // always level + 1
    Fresh<bool> isShowingToolTip{false};
    Fresh<Text*> nextLevelTxt{nullptr};
    Fresh<Object*> rowTemplate{nullptr};
    Fresh<Object*> rewardContainer{nullptr};
    Fresh<std::array<Object*, RewardRows::MAX_ROWS>> rewards{};
    Fresh<Object*> tooltipBox{nullptr};

    void UpdateLevel();      // on OnLevelUp: nextLevel, its text, the rows
    void UpdateRewards();
    void ToggleToolTip();    // the forecast's button
    void DisableToolTip();   // hides the panel (after the fade out)

    void OnCreate() override;          // binds, UpdateLevel, subscribes
    void OnShow() override;            // UpdateLevel again: the record may have been loaded since
    void OnFrame(float dt) override;   // keeps the panel visible while the tooltip shows
    void OnDestroy() override;

private:
    Subscriptions subs;
};
