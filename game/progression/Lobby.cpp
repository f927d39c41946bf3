/*
 * Prepares the home screen once and restores its top bar on each later visit. OnCreate only looks
 * up the parts; Init then shows them, has LobbyController build the catalogue, binds the menu and
 * registers this object as the navigation's home. Parts the layout lacks stay null and are
 * skipped. The gamestarted flag separates showings before Init from the ones after it.
 */
#include "game/progression/Lobby.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/progression/LobbyController.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/analytics/Analytics.h"

const std::vector<std::pair<std::string, std::string>>& Lobby::MenuLinks() {
    static const std::vector<std::pair<std::string, std::string>> links = {
        {"BtnProfile", "ProfileScreen"}, {"BtnShop", "ShopScreen"},     {"BtnDaily", "Menu"},
        {"BtnWheel", "Roulette"},        {"BtnQuests", "DailyQuests"}, {"BtnSettings", "Settings"},
        {"BtnAccount", "AccountScreen"}};
    return links;
}

void Lobby::OnCreate() {
    lobby = Owner();
    content = Find(Paths::CONTENT);
    menubot = Find(Paths::MENU_BOT);
    btnback = Find(Paths::BTN_BACK);
    topmenu = Find(Paths::TOP_MENU);
}

void Lobby::Init() {
    // WireMenu subscribes on each run and the catalogue build adds rows, so a second call must
    // stop here.
    if (gamestarted) return;
    gamestarted = true;
    for (Object* part : {content, menubot, topmenu})
        if (part) part->SetActive(true);
    if (btnback) btnback->SetActive(false);
    if (LobbyController::instance) LobbyController::instance->Init();
    WireMenu();
    // The lobby's menu is the way to the daily features now; their floating
    // button would sit over the catalogue.
    if (Object* floating = Canvas::RootOf(*Owner())->Find("Daily/BtnDaily")) floating->SetActive(false);
    if (ScreenTransitionManager::instance) ScreenTransitionManager::instance->SetHome(*lobby);
}

void Lobby::OnShow() {
    Analytics::Events().LogEvent("screen_view", {{"screen_name", std::string("Lobby")}});
    // Before Init the top bar is left as it is; Init is what first shows it.
    if (topmenu && !topmenu->IsActiveSelf() && gamestarted) topmenu->SetActive(true);
    if (btnback) btnback->SetActive(false);
    ResetBtnHome();
}

void Lobby::ResetBtnHome() {
    // The link is cleared on each showing, so a target set on the back button elsewhere does not
    // outlast a return to the lobby.
    auto* link = btnback ? btnback->GetComponent<ScreenLinkTransition>() : nullptr;
    if (!link) return;
    link->next = nullptr;
    link->typetransition = "PREVIEW_INOUT";
}

void Lobby::WireMenu() {
    ScreenTransitionManager* navigation = ScreenTransitionManager::instance;
    // Without a navigation manager the buttons keep the visibility the layout gave them, and none
    // is bound.
    if (!menubot || !navigation) return;
    const auto& screens = navigation->Screens();
    for (const auto& [buttonName, screen] : MenuLinks()) {
        Object* button = menubot->Find(buttonName);
        if (!button) continue;
        // The init-capture gives the structured binding a name of its own, as C++17 does not let a
        // lambda capture one directly.
        const bool built = std::any_of(screens.begin(), screens.end(), [&target = screen](const auto& s) {
            return s.screen && s.screen->Name() == target;
        });
        button->SetActive(built);
        if (!built) continue;
        Button* press = button->GetComponent<Button>();
        if (!press) continue;
        // The name is copied and the manager looked up at press time, so the handler holds no
        // pointer to either.
        press->onClick.Subscribe(this, [name = screen] {
            if (ScreenTransitionManager::instance) ScreenTransitionManager::instance->OpenByName(name);
        });
    }
}
