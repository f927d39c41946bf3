// The game screen as the client draws it, headless: started on its own,
// auto-scratched part of the way, saved as a PNG (build/.../game_midscratch.png)
// for a person to look at, and checked for what a frame mid-scratch shows.
#include <gtest/gtest.h>

#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "game/play/GameController.h"
#include "tests/game/screens/HeadlessClient.h"

TEST(GameScreenShot, MidScratchFrame) {
    HeadlessClient client;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
    client.app.RunFrames(2);
    GameController& gc = *GameController::instance;
    ASSERT_EQ(gc.currentState, GameController::STATE_PAUSED);
    gc.btnAutoScratch->Press();
    client.app.RunFrames(110);  // most of the main-area script, none of the prize area's

    const float main = gc.card->ErasedFraction();
    EXPECT_GT(main, 0.2f);
    EXPECT_LT(main, 0.95f);
    EXPECT_EQ(gc.cardPrize->ErasedFraction(), 0.f);
    EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);

    client.Save("game_midscratch");
}
