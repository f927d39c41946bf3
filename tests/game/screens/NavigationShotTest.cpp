// The game's pop-ups through the navigation in the client as it draws,
// headless: the prize table opened by a click on "?" and closed by its
// button, with a frame of it saved (build/.../navigation_prize_table.png);
// and a screen opened by name, as `scratch --screen NAME` does.
#include <gtest/gtest.h>

#include "engine/core/Math.h"
#include "engine/device/Device.h"
#include "game/play/GameController.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/screens/HeadlessClient.h"

TEST(NavigationShot, ThePrizeTableOpensAndClosesThroughTheNavigation) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(2);
    ScreenTransitionManager& nav = *ScreenTransitionManager::instance;
    Object* game = GameController::instance->Owner();
    Object* table = game->Find("PopUps/CardInfoPopUp");
    ASSERT_EQ(nav.currentscreen, game) << "the game screen is home";

    client.Click("Top/BtnInfo");
    EXPECT_TRUE(nav.istransition);
    client.app.RunFrames(30);
    EXPECT_EQ(nav.currentscreen, table);
    EXPECT_EQ(nav.previewscreen(), std::vector<Object*>{game});
    EXPECT_EQ(table->rect.localScale, Vec2(1, 1));
    client.Save("navigation_prize_table");

    client.Click("PopUps/CardInfoPopUp/Panel/BtnClose");
    client.app.RunFrames(30);
    EXPECT_EQ(nav.currentscreen, game);
    EXPECT_TRUE(nav.previewscreen().empty());
    EXPECT_FALSE(table->IsActiveSelf());
    EXPECT_TRUE(game->IsActive());
}

TEST(NavigationShot, AScreenOpensByNameAndAnUnknownNameQuitsWithTwo) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7, .screen = "PopupLeave"}));
    client.app.RunFrames(30);
    ScreenTransitionManager& nav = *ScreenTransitionManager::instance;
    ASSERT_NE(nav.currentscreen, nullptr);
    EXPECT_EQ(nav.currentscreen->Name(), "PopupLeave");
    EXPECT_FALSE(Device::QuitRequested());

    Device::ResetQuit();
    EXPECT_FALSE(StandaloneGame::ShowScreens(*GameController::instance->Owner(), {.screen = "NoSuchScreen"}));
    EXPECT_TRUE(Device::QuitRequested());
    EXPECT_EQ(Device::ExitCode(), 2);
    Device::ResetQuit();
}
