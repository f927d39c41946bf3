#pragma once
// The shop: the two deals, the seven coin packs and the four gem packs with
// their amounts and the store's price texts, the player's balances, and
// tabs that scroll their section's heading to the top. While a purchase is
// pending every buy button is off and "Pending" says so; after a failure
// "Message" shows the short text for a few seconds.
//
// Layout (shop.json), paths from the screen's root:
//   Balances/Coins, Balances/Gems                    coinsTxt, gemsTxt
//   Tabs/<Tab>, each with children "Text" and "Focus"  tabs, tabsFocus
//   Scroll (ScrollView), Scroll/Viewport/Content      scrollRect, contentPanel
//   .../TitleDeals, TitleCoins, TitleGems             titleAnchors
//   .../FirstTimeDeal (Amount, BtnBuy/Price)           firstTimeDealPrefab, firstTimeDealTxt, firstTimeDealPriceTxt
//   .../DailyDeal (Amount, BtnBuy/Price)               dailyDealTxt, dailyDealBtn, dailyDealPriceTxt
//   .../FreeCoins (Amount, BtnVideo)                   freeCoinsTxt: the rewarded video's coins
//   .../Coins1..Coins7, Gems1..Gems4 (Amount, BtnBuy/Price)  productsCoinsTxt, productsCoinsPriceTxt, ...
#include <array>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class ScrollView;
class Text;

class ShopScreen : public Component {
public:
    static constexpr double MESSAGE_SECONDS = 3;

    Object* firstTimeDealPrefab = nullptr;
    Text* firstTimeDealTxt = nullptr;
    Text* firstTimeDealPriceTxt = nullptr;
    Text* dailyDealTxt = nullptr;
    Text* dailyDealPriceTxt = nullptr;
    Button* dailyDealBtn = nullptr;
    Text* freeCoinsTxt = nullptr;        // what a watched video pays, grouped as the other amounts
    Text* coinsTxt = nullptr;
    Text* gemsTxt = nullptr;
    std::array<Text*, 7> productsCoinsTxt = {};
    std::array<Text*, 7> productsCoinsPriceTxt = {};
    std::array<Text*, 4> productsGemsTxt = {};
    std::array<Text*, 4> productsGemsPriceTxt = {};
    std::vector<Object*> titleAnchors;   // Deals, Coins, Gems headings
    std::vector<Button*> tabs;           // in the same order
    std::vector<Object*> tabsFocus;      // each tab's "Focus" child
    ScrollView* scrollRect = nullptr;
    Object* contentPanel = nullptr;
    Object* pending = nullptr;           // "Pending": a purchase is on its way
    Text* message = nullptr;             // "Message": the last failure


    void UpdateProducts();     // amounts, then every price text
    void UpdateCoinsValue();   // amounts as whole numbers with thousands separators
    void UpdateCoins();        // coinsTxt: the balance
    void UpdateGems();         // gemsTxt: the balance
    void EnableDailyDeal();
    void DisableDailyDeal();
    void SelectTab(Button* btnSelected);   // highlights it alone; the others' texts turn blue
    void SnapTo(Object* target);           // brings target to the top of the scroll view
    void ShowPurchaseState();              // pending and message follow the products controller

    void OnCreate() override;
    void OnShow() override;
    void OnDestroy() override;

private:
    Subscriptions subs;
    Subscriptions tabSubs;
    unsigned long long messageTimer = 0;
};
