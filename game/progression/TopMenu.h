#pragma once
// The bar across the top of the lobby and game screens: the level, the
// experience bar of the current level and the coin and gem balances. A
// balance change is not shown at once: the shown number counts towards the
// new balance over COUNT_FRAMES frames, restarting from whatever is shown
// when another change arrives meanwhile.
//
// Children of its object: "Level/Value" (lv), "XpBar" (lvslider, a Slider
// from 0 to 1), "Balances/Row/Coins/Value" (coins, its button
// "Balances/Row/Coins"), "Balances/Row/Gems/Value" (gems). "Balances/Row"
// is the layout the amounts' width drives; it is rebuilt when a count-up
// ends so the bar fits the final text. Amounts never wrap: a row wider than
// "Balances" is scaled down to fit it. "Avatar/Picture" and "Avatar/Border"
// show the player's pictures: one bar's are the player state's own
// (TopBar), every other bar copies them on OnUpdateAvatar.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/tween/Tween.h"

class LevelUpController;
class Slider;
class Text;

class TopMenu : public Component {
public:
    TopMenu() = default;

    struct Paths {
        static constexpr const char* LEVEL = "Level/Value";
        static constexpr const char* XP_BAR = "XpBar";
        static constexpr const char* BALANCE_ROW = "Balances/Row";
        static constexpr const char* COINS = "Balances/Row/Coins/Value";
        static constexpr const char* COINS_BUTTON = "Balances/Row/Coins";
        static constexpr const char* GEMS = "Balances/Row/Gems/Value";
        static constexpr const char* AVATAR = "Avatar/Picture";
        static constexpr const char* BORDER = "Avatar/Border";
    };
    static constexpr int COUNT_FRAMES = 60;
    static constexpr float XP_SECONDS = 0.2f;
    static constexpr const char* COUNTING_COINS = "COINS";
    static constexpr const char* COUNTING_GEMS = "GEM";

    Fresh<LevelUpController*> levelUpController{nullptr};
    Fresh<Text*> lv{nullptr};
    Fresh<Text*> coins{nullptr};
    Fresh<Text*> gems{nullptr};
    Fresh<Slider*> lvslider{nullptr};
    Fresh<std::string> updatexp, updatecoin, updategem;  // count-up flags: "COINS" / "GEM" while counting
    Fresh<double> xp{0}, xptoadd{0};
    Fresh<double> coin{0}, cointoadd{0};                 // shown value, step per frame
    Fresh<double> gem{0}, gemtoadd{0};

    // The balance as shown: nearest whole number (ties to even), plain
    // digits without grouping, then one space.
    static std::string BalanceText(double value);

    void UpdateLv();     // OnLevelUp
    void UpdateExp();    // OnAddExp: the bar moves to the new fraction
    void UpdateCoin();   // OnAddCoins: count-up starts
    void UpdateGem();    // OnAddGems
    void UpdateAvatar(); // OnUpdateAvatar: the player state's avatar and border pictures
    void ClickBtnCoins();
    void teste_coin();   // test hooks nothing calls: +1000 coins / +10 gems, counted up without an event
    void teste_gem();

    void OnCreate() override;          // binds and paints everything at once
    void OnStart() override;           // paints again (the record may have changed since), subscribes
    void OnFrame(float dt) override;   // the count-ups
    void OnDestroy() override;

private:
    void Paint();
    void RebuildBalances(Text* text);
    void FitBalances();   // the row's scale: 1, or less when the amounts are wider than their room
    // One frame of one count-up; false once it has ended.
    static bool Step(double& shown, double step, double balance, std::string& flag);
    static double Shown(const Text* text, double fallback);
    Fresh<Object*> balanceRow{nullptr};
    Fresh<Tween> xpTween;
    Subscriptions subs;
};
