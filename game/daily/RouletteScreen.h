#pragma once
// The lucky wheel: a vertical reel of 70 prize items that scrolls and stops
// on a prize. One spin a day by the trusted clock is free (decided by the
// login-day processing); every other costs SPIN_COST gems. A prize is
// coins, gems or experience in four rarities, drawn with the weights below
// over a range one wider than their sum, so the extra 1 falls to the last
// choice: rarities 50, 30, 15, 6 in 101; kinds 33, 65, 3 in 101.
//
// The reel's frame has y growing downwards: with the reel centred on the
// pointer at y = 0, item i sits under the pointer at ReelY(i).
//
// Children of its object: "Panel/Window/Reel" (the reel) holding the item
// template "Item" (its Image tinted by rarity, "Value/Icon", "Value/ValueTxt",
// "Selectable"), "Panel/Spin" (button, with "Icon" and "Text"),
// "Panel/Back" (button), "Panel/Coins/Value", "Panel/Gems/Value",
// "Panel/WinLights", "Panel/OutOfGems" (the out-of-gems banner),
// "Panel/Waiting" (why a free spin waits).
//
// A spin is paid when it starts and its prize when the reel stops, four
// seconds later. So that a game closed or killed in between loses neither,
// the drawn prize is kept in the device's settings (PENDING_PRIZE) from the
// payment to the payout, and a wheel created on the next launch pays a prize
// it finds there.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/RectTransform.h"

class Button;
class LayoutProps;
class Random;
class Text;

class RouletteScreen : public Component {
public:
    static constexpr int PRIZE_EXP = 0;
    static constexpr int PRIZE_COINS = 1;
    static constexpr int PRIZE_GEMS = 2;
    static constexpr int ITEMS = 70;
    static constexpr int SPIN_COST = 100;
    static constexpr const char* PENDING_PRIZE = "WheelPrize";   // device setting: "kind value" of a spin not yet paid out
    static constexpr int FIRST_PRIZE_ITEM = 50;   // the prize item is drawn from 50 .. 68
    static constexpr int LAST_PRIZE_ITEM = 68;
    static constexpr std::array<double, 4> EXP_PERCENT = {2, 3, 5, 10};
    static constexpr std::array<double, 4> COIN_PRIZES = {1000000, 3000000, 10000000, 20000000};
    static constexpr std::array<double, 4> GEM_PRIZES = {50, 100, 200, 600};
    static constexpr std::array<Color, 4> ITEM_COLORS = {
        Color{97 / 255.f, 1, 106 / 255.f, 1}, Color{7 / 255.f, 161 / 255.f, 1, 1},
        Color{175 / 255.f, 6 / 255.f, 1, 1}, Color{1, 203 / 255.f, 6 / 255.f, 1}};

    struct Prize {
        int rarity = 0;
        int kind = PRIZE_COINS;
        double value = 0;
    };

    Fresh<Object*> itemContainer{nullptr};
    Fresh<Object*> itemTemplate{nullptr};
    Fresh<Button*> btnSpin{nullptr};
    Fresh<Button*> btnBack{nullptr};
    Fresh<Object*> btnIcon{nullptr};
    Fresh<Text*> btnText{nullptr};
    Fresh<Text*> coinsTxt{nullptr};
    Fresh<Text*> gemsTxt{nullptr};
    Fresh<Object*> winLights{nullptr};
    Fresh<std::vector<Object*>> rouletteItems;
    Fresh<Object*> bannerOutOfGems{nullptr};
    Fresh<Text*> waitingTxt{nullptr};
    int rouletteItemsQtd = ITEMS;
    float spinTime = 4;
    Fresh<int> prizeNum{0};
    Fresh<int> prizeType{PRIZE_COINS};
    Fresh<double> prizeValue{0};
    int spinCost = SPIN_COST;
    Fresh<double> coin{0}, cointoadd{0};
    Fresh<std::string> updatecoin;
    std::array<float, 4> prizeChance = {50, 30, 15, 5};
    std::array<float, 3> prizeItemChance = {33, 65, 2};
    Fresh<bool> spinning{false};

    static float SumArray(const float* values, std::size_t count);
    // r uniform in [0, sum + 1], then the first choice whose running weight holds it; the rest to the last.
    static int WeightedDraw(const float* weights, std::size_t count, Random& random);
    static double CalcExpPerc(double perc);            // maxxp * perc / 100
    static Prize PrizeOf(int rarity, int kind);        // the table's value of that cell
    float ItemHeight() const;
    float ReelY(int item) const;                       // the reel's y that puts item under the pointer

    int DrawRarity();
    int DrawKind();
    void Init();                 // rebuild the reel with a new prize
    void SetupSpinButton();
    void SetupRouletteItems();
    void SetupItem(int id);
    void DrawPrize();
    bool VerifySpin();           // pays for the spin; false (with the banner when out of gems) when it may not go ahead
    void Spin();                 // the spin button
    void WinAnimation();
    static void Pay(int kind, double value);   // adds the prize to the player's coins, gems or experience
    void PayPrizeLeftBehind();   // a spin cut short by the app's end: its prize, once
    void EnableButtons();
    void DisableButtons();
    void DeleteRouletteItems();
    void UpdateCoins();          // OnAddCoins: count-up of the shown coins
    void UpdateGems();           // OnAddGems

    void OnCreate() override;    // also pays a prize a spin left behind
    void OnShow() override;      // a new reel
    void OnFrame(float dt) override;   // the coin count-up; the spin face follows the clock
    void OnDestroy() override;

private:
    void PaintItem(Object* item, const Prize& prize);
    Subscriptions subs;
    RectTransform paidTextRect;   // the spin text's place beside the gem icon, as the layout has it
};

// The wheel's button: usable from level 3, saying whether today's free spin waits.
// Children: "Background" and "Icon" (images), "Text"; the Button on its object.
// A compact one (the lobby's menu: {"type": "BtnRoulette", "compact": true})
// keeps its own pictures and says "Wheel" or "Level 3" under its icon.
class BtnRoulette : public Component {
public:
    int unlockLevel = 3;
    bool compact = false;
    Fresh<Button*> btnRoulette{nullptr};
    Fresh<Object*> btnBackground{nullptr};
    Fresh<Object*> btnIcon{nullptr};
    Fresh<Text*> rouletteTxt{nullptr};

    void Init();                 // face and interactivity from the level and the free spin
    bool VerifyLevel() const;    // level >= unlockLevel
    std::string LockedText() const;   // "Level " + unlockLevel: not translated, the wheel's own words
    void Configure(const LayoutProps& props);   // "compact"

    void OnCreate() override;    // finds its parts, subscribes OnLevelUp, OnLanguageSelected and OnFreeSpin
    void OnShow() override;
    void OnDestroy() override;

private:
    Subscriptions subs;
};
