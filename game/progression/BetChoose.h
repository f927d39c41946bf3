#pragma once
// The bet tier screen: after a game is picked in the lobby, its three tiers,
// each a BetChoose with its own bet table and unlock level. Each time the
// screen is shown every tier decides its state afresh from PlayAccess (so a
// level-up or a change of coins since the last visit counts):
//   locked by level  padlock, "LV " + level, the press does nothing
//   unaffordable     the bets' range in red (#FF4040), the press does nothing
//   open             the press sets DAO.betId, starts the game controller and
//                    opens the game screen with "IN"
// The open state is the only one with a screen link (added by code, after
// the press handler, so the handler runs first on the press).
//
// On each tier of assets/layout/bet.json; children by these names.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/Singleton.h"

class Button;
class Image;
class LayoutProps;
class ScreenLinkTransition;
class Text;

class BetChoose : public Component {
public:
    BetChoose() = default;

    static constexpr const char* RED = "#FF4040";
    static constexpr std::array<const char*, 3> TITLES = {"BEGINNER", "HIGH LIMIT", "HIGH ROLLER"};

    int id = 0;                                  // the tier: 0, 1 or 2
    Fresh<bool> isblocked{false};                    // locked by level
    Fresh<bool> ispayable{false};                    // set whenever the tier is shown
    std::string mycolor = "A446F0";              // six hex digits, no "#"
    int blockedlv = 35;                          // the level that opens the tier, from the catalogue
    std::array<double, 5> bet = {};              // the tier's bets, from the catalogue
    std::string gamePath = "Game";               // from the canvas: the game screen
    Fresh<Object*> game{nullptr};               // resolved from gamePath when first shown

    void Configure(const LayoutProps& p);        // "id", "mycolor", "game"
    void OnCreate() override;                    // finds its pieces
    void OnShow() override;                      // Refresh

    void Refresh();                              // every step below, in order
    void ChangeColor(const std::string& newcolor);  // tints shadow, jackpot plate, title bar and glow; a bad colour changes nothing
    void ChangeThumb();                          // the selected game's thumbnail
    void DefineInfos();                          // bet and blockedlv of this tier from the catalogue
    void ChangeDescription();                    // "Bets: " first ~ last, white
    void IsBlocked();                            // the level lock and its parts
    void AddClique();                            // SendBet on the press, once
    void IsPayable();                            // red, and no link, when the first bet is more than the coins
    void SendBet();                              // the press of an open tier
    void StateBlocked() {}                       // a locked tier's press: nothing

    bool IsOpen() const { return link != nullptr; }  // a press opens the game screen

private:
    void SetLink(bool on);
    Fresh<Text*> title{nullptr};
    Fresh<Text*> description{nullptr};
    Fresh<Text*> blockedlvtext{nullptr};
    Fresh<Image*> cover{nullptr};
    Fresh<std::vector<Image*>> tinted;           // shadow, jackpotbg, bgtitle, glow
    Fresh<std::vector<Object*>> lockParts;       // contentblock, padlock, titleblock, blockedlvtext
    Fresh<Button*> button{nullptr};
    Fresh<ScreenLinkTransition*> link{nullptr};
    Subscriptions pressSubs;
};

// The screen that holds the three tiers; its back button returns to the lobby.
class BetChooseScreen : public Singleton<BetChooseScreen> {
public:
    Fresh<Object*> btnBack{nullptr};                  // "Top/BtnBack", shown whenever the screen is
    void OnCreate() override;
    void OnStart() override;                     // shows btnBack
    void OnShow() override;                      // shows btnBack
    BetChoose* Tier(int id) const;               // null when the layout has no such tier
};
