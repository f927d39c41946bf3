// The DAILY button on the real client: it lives in the game screen under its
// pop-ups, so whatever opens over the game screen takes a press on its spot,
// while the daily menu it opens still comes above the game screen; a full
// screen that replaces the game screen (shop, profile, lobby) hides it.
#include <gtest/gtest.h>

#include <string>

#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"
#include "game/play/GameController.h"
#include "game/screens/DailyLayer.h"
#include "game/ui/ScreenTransitionManager.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
bool Within(const Object* o, const Object& tree) {
    for (; o; o = o->Parent())
        if (o == &tree) return true;
    return false;
}
}  // namespace

TEST(DailyLayer, WhatOpensOverTheGameScreenTakesThePressOnTheDailyButton) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    App& app = client.app;
    app.RunFrames(2);
    Object& canvas = app.CanvasRoot();
    Object& game = *GameController::instance->Owner();
    ScreenTransitionManager& nav = *ScreenTransitionManager::instance;
    Object* button = game.Find(std::string(DailyLayer::SLOT) + "/" + DailyLayer::BUTTON);
    ASSERT_TRUE(button);
    const Vec2 spot = RectMath::WorldRect(*button).Center();
    ASSERT_TRUE(Within(app.Input().Raycast(spot), *button)) << "with nothing open the button takes the press";

    struct Case {
        const char* path;   // from the canvas
        const char* kind;   // how the navigation opens it; "" just shows it
        bool replacesGame;  // a full screen: the game screen (and the button) hides
    };
    const Case cases[] = {
        {"Game/PopUps/NoCoinsPopUp", "POPUPIN", false},
        {"Game/PopUps/PopupLeave", "POPUPIN", false},
        {"Game/PopUps/CardInfoPopUp", "POPUPIN", false},
        {"Game/Overlays/Celebration/JackpotScreen", "", false},
        {"Game/Overlays/LevelUp/Levels/LevelUpScreen", "", false},
        {"Game/Overlays/Trophy/Trophies/TrophyPopUp", "", false},
        {"Daily/Menu", "", false},
        {"Settings", "POPUPIN", false},
        {"Shop/ShopScreen", "INOUT", true},
        {"ProfileScreen", "INOUT", true},
        {"Lobby", "INOUT", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        Object* screen = canvas.Find(c.path);
        ASSERT_TRUE(screen);
        if (*c.kind)
            nav.StartTransition(screen, c.kind);
        else
            screen->SetActive(true);
        app.RunFrames(60);  // every opening animation has ended
        ASSERT_FALSE(nav.istransition);
        ASSERT_TRUE(screen->IsActiveInHierarchy());
        const Object* top = app.Input().Raycast(spot);
        // A full screen may have nothing to press there; the game screen is gone either way.
        if (c.replacesGame)
            EXPECT_FALSE(Within(top, game)) << "on top: " << top->Path();
        else
            EXPECT_TRUE(Within(top, *screen)) << "on top: " << (top ? top->Path() : "nothing");
        EXPECT_EQ(button->IsActiveInHierarchy(), !c.replacesGame);
        screen->SetActive(false);
        nav.SetHome(game);
        app.RunFrames(1);
    }
}
