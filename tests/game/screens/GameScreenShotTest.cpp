// The game screen as the client draws it, headless: started on its own,
// auto-scratched part of the way, saved as a PNG (build/.../game_midscratch.png)
// for a person to look at, and checked for what a frame mid-scratch shows.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/app/App.h"
#include "engine/render/PngFile.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"
#include "game/screens/StandaloneGame.h"

TEST(GameScreenShot, MidScratchFrame) {
    PlayLinks::Reset();
    DAO* keepDao = DAO::instance;
    EventManager* keepHub = EventManager::instance;
    DAO::instance = nullptr;
    EventManager::instance = nullptr;
    {
        AppOptions o;
        o.headless = true;
        o.width = 540;
        o.height = 960;
        App app(o);
        ASSERT_TRUE(app.Start());
        ASSERT_TRUE(StandaloneGame::Start(app.CanvasRoot(), {.game = 4, .betId = 0, .seed = 7}));
        app.RunFrames(2);
        GameController& gc = *GameController::instance;
        ASSERT_EQ(gc.currentState, GameController::STATE_PAUSED);
        gc.btnAutoScratch->Press();
        app.RunFrames(110);  // most of the main-area script, none of the prize area's

        const float main = gc.card->ErasedFraction();
        EXPECT_GT(main, 0.2f);
        EXPECT_LT(main, 0.95f);
        EXPECT_EQ(gc.cardPrize->ErasedFraction(), 0.f);
        EXPECT_EQ(gc.currentState, GameController::STATE_STARTED);

        const std::string path = std::string(SCRATCH_BINARY_DIR) + "/game_midscratch.png";
        ASSERT_TRUE(app.GetRenderer().SaveScreenshot(path));
        EXPECT_GT(std::filesystem::file_size(path), 10000u);
    }
    DAO::instance = keepDao;
    EventManager::instance = keepHub;
    PlayLinks::Reset();
}
