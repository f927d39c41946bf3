// The rewards subsystem as the screen builder loads it: the level rules
// beside the game screen, the overlays in the game screen's placeholders,
// and the play controller linked to them.
#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"
#include "game/play/GameController.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/PlayLinks.h"
#include "game/play/TrophySystem.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/LevelUpScreen.h"
#include "game/screens/Screens.h"
#include "tests/game/screens/RewardScreensFixture.h"

TEST(RewardScreens, OverlaysAttachInTheGameScreensPlaceholders) {
    RewardScreens r;
    GameController& gc = r.g.Controller();
    // The state, the controller and the path lookup must all give this same object, so addresses
    // are compared: a second copy of the overlay would fail here.
    Object& celebration = r.g.At(RewardScreens::CELEBRATION);
    EXPECT_EQ(r.g.Dao().jackpotScreen, &celebration);
    EXPECT_EQ(gc.jackpotPrefab, &celebration);
    EXPECT_EQ(gc.trophySystem, &r.g.At(RewardScreens::TROPHIES));
    EXPECT_FALSE(celebration.IsActiveSelf()) << "the celebration waits for a top prize";
    EXPECT_FALSE(r.Shown(RewardScreens::LEVEL_UP));
    EXPECT_FALSE(r.Shown(RewardScreens::TROPHY_POPUP));
    EXPECT_TRUE(r.Shown(RewardScreens::FORECAST));
    EXPECT_EQ(r.Rules().levelUpScreen, &r.LevelUp());
    EXPECT_EQ(r.rewards->Parent(), r.g.canvas) << "the level rules live beside the game screen";
    EXPECT_TRUE(PlayLinks::Get().showJackpot);
    EXPECT_TRUE(PlayLinks::Get().verifyTrophy);
}

TEST(RewardScreens, EveryPopUpCoversTheForecast) {
    RewardScreens r;
    // Walks from the hit object up through its parents, because a ray usually lands on a child
    // such as a picture or button, not on the pop-up's root. A null hit skips the loop and counts
    // as outside.
    auto within = [](const Object* o, const Object& tree) {
        for (; o; o = o->Parent())
            if (o == &tree) return true;
        return false;
    };
    Object& forecast = r.g.At(RewardScreens::FORECAST);
    const Vec2 badge = RectMath::WorldRect(forecast).Center();
    // The control case: were the badge not hit at first, the checks below could pass without any
    // pop-up covering it.
    EXPECT_TRUE(within(r.g.input.Raycast(badge), forecast)) << "with nothing open the forecast takes the press";
    for (const char* path : {"PopUps/NoCoinsPopUp", "PopUps/PopupLeave", "PopUps/CardInfoPopUp"}) {
        SCOPED_TRACE(path);
        Object& popUp = r.g.At(path);
        popUp.SetActive(true);
        const Object* top = r.g.input.Raycast(badge);
        EXPECT_TRUE(within(top, popUp)) << "on top: " << (top ? top->Path() : "nothing");
        // Closed before the next turn, so that each pop-up has to cover the badge by itself.
        popUp.SetActive(false);
    }
}

// Only a bare scene with a canvas is built here, with no game screen to offer placeholders. The
// paths therefore start at the rewards root: what is "Overlays/LevelUp/Levels/LevelUpScreen" in
// the game screen is "Levels/LevelUpScreen" here.
TEST(RewardScreens, WithoutAGameScreenTheOverlaysGoUnderTheRewardsRoot) {
    ScopedGameState state;
    Scene scene(std::make_unique<ManualTimeSource>());
    Object* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    const Screens::Loaded loaded = Screens::LoadSubsystem(*canvas, "rewards");
    ASSERT_TRUE(loaded.Ok());
    ASSERT_EQ(loaded.screens.size(), 1u);
    Object* root = loaded.screens.front();
    ASSERT_NE(root->Find("JackpotScreen"), nullptr);
    ASSERT_NE(root->Find("Levels/LevelUpScreen"), nullptr);
    ASSERT_NE(root->Find("Trophies"), nullptr);
    ASSERT_NE(root->Find("NextLevelReward"), nullptr);
    EXPECT_EQ(state.State().jackpotScreen, root->Find("JackpotScreen"));
    // Without a play controller a celebration still plays and finishes.
    int completions = 0;
    // Declared after `completions`, so it is destroyed first, while the counter its callback
    // refers to still exists.
    Subscriptions subs;
    subs.Add(state.Hub().OnCompleteScratching, &completions, [&completions] { ++completions; });
    ASSERT_TRUE(PlayLinks::Get().showJackpot(1000, 1));
    // Time is moved by hand, far enough for the celebration to end without a click. The count must
    // be exactly 1, so a completion raised twice fails just as a missing one does.
    scene.Advance(20);
    EXPECT_EQ(completions, 1);
    // The links are reached through a global, not through this scene, so they are cleared before
    // the scene they were used with is destroyed.
    PlayLinks::Reset();
}
