#pragma once
// The profile statistics screen ("ProfileScreen"): the player's name, avatar
// and border, level with the experience bar and its percentage, balances,
// play statistics and the rewards of the coming level-up. It only shows;
// EditProfile changes the profile.
//
// Balances, level, avatar and border follow their hub events while the
// screen is hidden; everything, experience and reward rows included, is
// painted again each time it is shown (and "screen_view" logged).
//
// Children of its object: "Level/Value" (levelTxt), "XpBar/Level" (levelTxt2),
// "XpBar/Percent" (levelTxtProgress), "XpBar" (progressSlider), "Name"
// (nameTxt), "Stats/Coins/Value", "Stats/Gems/Value", "Stats/Cards/Value",
// "Stats/Jackpots/Value", "Stats/Wins/Value", "Stats/BiggestWin/Value",
// "Avatar/Picture" (playerAvatar), "Avatar/Border" (playerBorder),
// "Rewards/Rows" (rewardContainer), "RowTemplate".
#include <array>
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/progression/RewardRows.h"

class Slider;
class Text;

class ProfileScreen : public Component {
public:
    ProfileScreen() = default;

    struct Paths {
        static constexpr const char* LEVEL = "Level/Value";
        static constexpr const char* LEVEL2 = "XpBar/Level";
        static constexpr const char* PERCENT = "XpBar/Percent";
        static constexpr const char* XP_BAR = "XpBar";
        static constexpr const char* NAME = "Name";
        static constexpr const char* COINS = "Stats/Coins/Value";
        static constexpr const char* GEMS = "Stats/Gems/Value";
        static constexpr const char* CARDS = "Stats/Cards/Value";
        static constexpr const char* JACKPOTS = "Stats/Jackpots/Value";
        static constexpr const char* WINS = "Stats/Wins/Value";
        static constexpr const char* BIGGEST_WIN = "Stats/BiggestWin/Value";
        static constexpr const char* AVATAR = "Avatar/Picture";
        static constexpr const char* BORDER = "Avatar/Border";
        static constexpr const char* REWARD_CONTAINER = "Rewards/Rows";
        static constexpr const char* ROW_TEMPLATE = "RowTemplate";
    };
    static constexpr float ROW_SCALE = 1.4f;   // each reward row, icon at its picture's size, scaled as a whole

    Fresh<Text*> levelTxt{nullptr}, levelTxt2{nullptr}, levelTxtProgress{nullptr};
    Fresh<Slider*> progressSlider{nullptr};
    Fresh<Text*> nameTxt{nullptr}, coinsTxt{nullptr}, gemsTxt{nullptr}, cardsPlayedTxt{nullptr};
    Fresh<Text*> jackpotsTxT{nullptr}, winsTxt{nullptr}, biggestWinTxt{nullptr};
    Fresh<Object*> playerAvatar{nullptr}, playerBorder{nullptr};
    Fresh<Object*> rowTemplate{nullptr}, rewardContainer{nullptr};
    Fresh<std::array<Object*, RewardRows::MAX_ROWS>> rewards{};

    // The percentage text: xp / maxxp x 100 cut towards zero, then "%" (0% while maxxp is not positive).
    static std::string PercentText(double xp, double maxxp);

    void UpdateCoins();       // OnAddCoins
    void UpdateGems();        // OnAddGems
    void UpdateCardsPlayed();
    void UpdateJackpots();
    void UpdateWins();
    void UpdateBiggestWin();
    void UpdateExp();         // bar and percentage
    void UpdateLevel();       // OnLevelUp: both level texts
    void UpdateName();
    void UpdateAvatar();      // OnUpdateAvatar: the player state's avatar picture
    void UpdateBorder();      // OnUpdateAvatar: the player state's border picture
    void UpdateRewards();     // the coming level-up's rows

    void OnCreate() override;   // binds, subscribes, refreshes
    void OnShow() override;     // "screen_view", then the whole refresh
    void OnDestroy() override;

private:
    void Refresh();
    Subscriptions subs;
};
