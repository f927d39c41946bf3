#pragma once
// The catalogue of the lobby and its unlock rules. Games are listed in
// pairs cloned from the lobby's "PairTemplate": "Double"N holds game 2N in
// its "Up" slot and game 2N+1 in its "Down" slot. An unlocked slot selects
// its game and opens the bet tier screen; a locked one shows its gem price
// (Locked/BtnUnlock) and, for the first locked game after an unlocked one,
// the trophies collected towards it (Locked/Slider_trophy). Trophies drop
// (DAO.canGetTrophy) only while the player plays the game right before
// that first locked game; reaching its trophy count unlocks it.
//
// Above the list one offer banner shows: the first-time deal until it is
// owned, then the daily deal, or the third banner once the daily deal was
// bought today; a purchase swaps it at once. The store, the trusted clock and the cloud counter are
// reached through Services (each empty one: nothing owned, prices and coins
// left as the layout has them, always clickable, nothing written).
//
// A singleton on the lobby's root, beside Lobby. Paths are from that root.
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class Object;

class LobbyController : public Singleton<LobbyController> {
public:
    struct Paths {
        static constexpr const char* CONTENT = "Content/Catalog/Viewport/Content";
        static constexpr const char* PAIR_TEMPLATE = "Content/PairTemplate";
        static constexpr const char* BANNERS = "Content/Banners/Banner";   // + 1, 2, 3
        static constexpr const char* BET_CHOOSE = "BetChoose";             // from the canvas
        static constexpr const char* DEFAULT_THUMB = "thumbs/default_thumb";
        static constexpr const char* DEFAULT_TITLE = "titles/default_Title";
    };
    static constexpr const char* FIRST_TIME_DEAL = "First time deal";     // store product names
    static constexpr const char* DAILY_DEAL = "Daily Deal";

    // What the lobby asks of other subsystems, set by the screens' wiring.
    struct Services {
        std::function<std::string(const std::string& product)> price;  // localised price text; "" unknown
        std::function<bool(const std::string& product)> owned;         // the product was bought (non-consumables)
        std::function<bool()> dailyDealBoughtToday;                    // the daily deal was bought on the last login's day
        std::function<double()> coinsFirstTimeDeal, coinsDailyDeal;    // the deals' coins
        std::function<bool()> clickable;                               // games may be chosen and bought now; empty: always
        std::function<void()> gemsSpent;                               // writes DAO.gemsSpend to the player's record
    };
    static Services& Links();                    // one per process; tests reset it with `Links() = {}`

    Fresh<Object*> layoutcontent{nullptr};            // the list's content: pairs are parented here
    Fresh<Object*> betchoosescreen{nullptr};          // target of every unlocked slot's link
    Fresh<Object*> lastGame{nullptr};                // the slot built just before the current one
    Fresh<Object*> pairTemplate{nullptr};             // the template of a pair ("Up", "Down")
    Fresh<std::array<Object*, 3>> bannersoffer;    // first-time deal, daily deal, third banner
    Fresh<bool> justonetounlock{false};               // a locked slot showed the trophy progress in this build
    Fresh<bool> firstset{true};                      // the banners' texts are not filled yet

    void OnCreate() override;                    // finds its pieces
    void OnStart() override;                     // listens to OnGetTrophy
    void Init();                                 // from Lobby.Init: builds the catalogue

    void CreateGamesCatalog();                   // banners, then every pair
    void UpdateCatalog();                        // destroys the pairs and builds them again
    void LoadGameThumb(int id, const std::string& upordown, Object& catalogdouble);  // pictures; a missing one falls back to the default
    void IsUnlockedGame(int id, const std::string& upordown, Object& catalogdouble);  // the slot's lock state
    void TrophiestoUnlocked(int id, Object& mygame);  // trophy progress on the first locked game after an unlocked one
    void GemsToUnlocked(int id, Object& mygame);      // the gem price and its button

    void SelectGame(int id);                     // an unlocked slot was pressed (before its link opens the tiers)
    void BuyGame(int id);                        // a locked slot's gem button: unlocks when affordable and clickable
    void CanGetTrophyOnGame();                   // DAO.canGetTrophy for DAO.gameidselected
    void CheckTrophyToUnlock();                  // OnGetTrophy: progress, or the unlock on the last trophy
    bool IsClickable() const;                    // the clickable guard holds (none is set by the game's wiring)

    void InitBanners();                          // prices and coins of the two deals, once
    void VerifyBanners();                        // shows the banner the offers call for (hides none)
    void RefreshBanners();                       // after a purchase: that banner alone, the others hidden

    Object* Pair(int pair) const;                // "Double"N under layoutcontent; null when absent
    Object* Slot(int id) const;                  // game id's slot; null when absent

private:
    int BannerToShow() const;                    // 0 first-time deal, 1 daily deal, 2 the third banner
    Subscriptions subs;
    Fresh<std::vector<Object*>> pairs;                 // built pairs, in order (destroyed at a rebuild)
};
