#pragma once
// The lobby screen: the home of the navigation. Init runs once when
// start-up opens it; each time it is shown it reports the screen view,
// brings back the top bar and resets the back button's link. Its menu
// (MenuBot) holds one button per screen the lobby reaches; a button whose
// screen was not built this run is hidden, so the menu grows as screens
// land.
//
// A singleton on the lobby's root (assets/layout/lobby.json).
#include <string>
#include <utility>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class Lobby : public Singleton<Lobby> {
public:
    struct Paths {
        static constexpr const char* CONTENT = "Content";
        static constexpr const char* MENU_BOT = "MenuBot";
        static constexpr const char* BTN_BACK = "TopMenu/BtnBack";
        static constexpr const char* TOP_MENU = "TopMenu";
        static constexpr const char* TOP_BAR_SLOT = "TopMenu/TopBarSlot";
    };
    // The menu's buttons and the registered screen each opens, by name.
    static const std::vector<std::pair<std::string, std::string>>& MenuLinks();

    Fresh<Object*> lobby{nullptr};                    // the lobby screen (this object): the navigation's home
    Fresh<Object*> content{nullptr};
    Fresh<Object*> menubot{nullptr};
    Fresh<Object*> btnback{nullptr};
    Fresh<Object*> topmenu{nullptr};
    Fresh<bool> gamestarted{false};                   // Init ran

    void OnCreate() override;                    // finds its parts
    void OnShow() override;                      // "screen_view", top bar back, back button reset
    void Init();                                 // once, from start-up: parts shown, catalogue built, home set
    void ResetBtnHome();                         // the back button's link: no target, "PREVIEW_INOUT"
    void WireMenu();                             // binds each menu button to its screen, hides the rest

private:
    Subscriptions subs;
};
