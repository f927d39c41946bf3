// The lobby's menu in the real client, headless on the embedded cloud:
// every button is there, with the screen it opens built and registered, and
// the shop opens from it.
#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "game/progression/Lobby.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/e2e/Launch.h"

TEST(LobbyMenu, EveryButtonIsShownAndTheShopOpensFromIt) {
    TempFolder data;
    Launch launch(data.Path());
    ASSERT_TRUE(launch.started);
    ASSERT_TRUE(launch.HomeShown([] { return !ScreenTransitionManager::instance->istransition; }));
    Object* menu = Lobby::instance->Owner()->Find(Lobby::Paths::MENU_BOT);
    ASSERT_TRUE(menu);
    for (const auto& [button, screen] : Lobby::MenuLinks()) {
        Object* o = menu->Find(button);
        ASSERT_TRUE(o) << button;
        EXPECT_TRUE(o->IsActiveSelf()) << button << ": " << screen << " is not registered";
    }
    ASSERT_TRUE(menu->Find("BtnShop")->GetComponent<Button>()->Press());
    ASSERT_TRUE(WaitUntil([&] {
        launch.scene->Step(1.0 / 60);
        const Object* now = ScreenTransitionManager::instance->currentscreen;
        return now && now->Name() == "ShopScreen" && !ScreenTransitionManager::instance->istransition;
    }, 30));
}
