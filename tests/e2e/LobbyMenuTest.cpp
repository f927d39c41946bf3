// The lobby's menu in the real client, headless on the embedded cloud:
// every button is there, with the screen it opens built and registered, and
// the shop opens from it, every screen it opens closes back to the lobby,
// and the wheel waits for its level.
#include <gtest/gtest.h>

#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/progression/Lobby.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/e2e/Launch.h"

// Each test launches the game on its own temporary folder, waits until home is shown with no
// screen change running, then presses real buttons and steps the scene by hand. The outcome is
// read back from the shared instances: the transition manager for the current screen, DAO for the
// level, Lobby for the menu. Lookups that later lines dereference are asserted first, so a missing
// object ends the test instead of crashing it.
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
        // Checks the button's own flag, and only expects it, so one run reports each hidden button
        // rather than the first.
        EXPECT_TRUE(o->IsActiveSelf()) << button << ": " << screen << " is not registered";
    }
    ASSERT_TRUE(menu->Find("BtnShop")->GetComponent<Button>()->Press());
    // Nothing moves unless the scene is stepped, so each poll advances one frame. The name alone
    // is not enough: the change must also have ended.
    ASSERT_TRUE(WaitUntil([&] {
        launch.scene->Step(1.0 / 60);
        const Object* now = ScreenTransitionManager::instance->currentscreen;
        return now && now->Name() == "ShopScreen" && !ScreenTransitionManager::instance->istransition;
    }, 30));
}

TEST(LobbyMenu, EveryScreenItOpensClosesBackToTheLobby) {
    TempFolder data;
    Launch launch(data.Path());
    ASSERT_TRUE(launch.started);
    ASSERT_TRUE(launch.HomeShown([] { return !ScreenTransitionManager::instance->istransition; }));
    // At level 1 the wheel refuses a press, which would end the loop below at BtnWheel. The level
    // is set before the event so that listeners read 3.
    DAO::instance->level = 3;   // the wheel too
    EventManager::instance->CallLevelUp();
    Object* lobby = Lobby::instance->Owner();
    Object* menu = lobby->Find(Lobby::Paths::MENU_BOT);
    const auto settled = [&] { return !ScreenTransitionManager::instance->istransition; };
    struct Case { const char* button; const char* screen; const char* close; };
    // The first entry spells out Case so the list's element type can be deduced. Screen paths
    // start at the canvas, close paths at the screen itself.
    for (const Case c : {Case{"BtnShop", "Shop/ShopScreen", "BtnClose"}, {"BtnProfile", "ProfileScreen", "BtnBack"},
                         {"BtnDaily", "Daily/Menu", "Panel/Close"}, {"BtnWheel", "Daily/Roulette", "Panel/Back"},
                         {"BtnQuests", "Daily/DailyQuests", "Panel/Close"}, {"BtnSettings", "Settings", "Panel/BtnClose"}}) {
        Object* screen = launch.canvas->Find(c.screen);
        ASSERT_TRUE(screen) << c.screen;
        ASSERT_TRUE(menu->Find(c.button)->GetComponent<Button>()->Press()) << c.button;
        ASSERT_TRUE(launch.Until([&] { return screen->IsActiveInHierarchy() && settled(); }, 30)) << c.screen;
        // The opened screen gets one more frame before its close button is pressed.
        launch.scene->Step(1.0 / 60);
        ASSERT_TRUE(screen->Find(c.close)->GetComponent<Button>()->Press()) << c.screen;
        EXPECT_TRUE(launch.Until([&] { return !screen->IsActiveInHierarchy() && lobby->IsActiveInHierarchy() && settled(); }, 30))
            << c.screen << " does not close back to the lobby";
        // Compares the object itself: the manager must hold the lobby as current, beyond the lobby
        // being visible.
        EXPECT_EQ(ScreenTransitionManager::instance->currentscreen, lobby) << c.screen;
    }
}

TEST(LobbyMenu, TheWheelWaitsForItsLevelAsTheDailyMenusWheelDoes) {
    TempFolder data;
    Launch launch(data.Path());
    ASSERT_TRUE(launch.started);
    ASSERT_TRUE(launch.HomeShown([] { return !ScreenTransitionManager::instance->istransition; }));
    Object* wheel = Lobby::instance->Owner()->Find(std::string(Lobby::Paths::MENU_BOT) + "/BtnWheel");
    ASSERT_TRUE(wheel);
    Button* button = wheel->GetComponent<Button>();
    // Reads the text afresh on each call, so the same lambda serves before and after the level-up.
    const auto label = [wheel] { return wheel->Find("Text")->GetComponent<Text>()->GetText(); };
    ASSERT_EQ(DAO::instance->level, 1);
    EXPECT_FALSE(button->Interactable());
    EXPECT_EQ(label(), "Level 3");
    EXPECT_FALSE(button->Press()) << "a level-1 player cannot reach the wheel";
    Object* roulette = launch.canvas->Find("Daily/Roulette");
    ASSERT_TRUE(roulette);
    // A frame passes so that a screen wrongly opened by the press has a chance to show.
    launch.scene->Step(1.0 / 60);
    EXPECT_FALSE(roulette->IsActiveInHierarchy());

    DAO::instance->level = 3;
    // No step follows before the checks, so the button must be updated within this call.
    EventManager::instance->CallLevelUp();
    EXPECT_TRUE(button->Interactable()) << "open at once on reaching the level";
    EXPECT_EQ(label(), "Wheel");
    ASSERT_TRUE(button->Press());
    EXPECT_TRUE(launch.Until([&] { return roulette->IsActiveInHierarchy(); }, 30));
}
