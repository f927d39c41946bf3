// The reward overlays as the client draws them, headless, over a finished
// card of the game screen: the celebration in its final state, the level-up
// screen, the trophy pop-up and the forecast's tooltip, each saved as a PNG
// (build/.../rewards_<name>.png) for a person to look at, and checked for
// what the frame must show.
#include <gtest/gtest.h>

#include "engine/image/PngFile.h"
#include "engine/widgets/RectMath.h"
#include "game/core/DAO.h"
#include "game/core/GameFunctions.h"
#include "game/play/GameController.h"
#include "game/play/JackpotAnimation.h"
#include "game/play/PlayLinks.h"
#include "game/play/TrophySystem.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/NextLevelReward.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
// Mean brightness (0..255) of the saved frame inside a canvas rectangle.
double Brightness(App& app, const std::string& path, Rect canvasRect) {
    const std::optional<Pixels> loaded = LoadPng(path);
    EXPECT_TRUE(loaded) << path;
    if (!loaded) return 0;
    const Pixels& px = *loaded;
    const Vec2 a = app.CanvasToWindow({canvasRect.x, canvasRect.y});
    const Vec2 b = app.CanvasToWindow({canvasRect.x + canvasRect.width, canvasRect.y + canvasRect.height});
    double sum = 0;
    int n = 0;
    for (int y = std::max(0, int(a.y)); y < std::min(px.height, int(b.y)); ++y)
        for (int x = std::max(0, int(a.x)); x < std::min(px.width, int(b.x)); ++x) {
            const uint32_t c = px.At(x, y);
            sum += ((c & 0xFF) + ((c >> 8) & 0xFF) + ((c >> 16) & 0xFF)) / 3.0;
            ++n;
        }
    return n ? sum / n : 0;
}
}  // namespace

TEST(RewardScreensShot, OverlaysOverTheGameScreen) {
    HeadlessClient client;
    App& app = client.app;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 11}));
    DAO& dao = *DAO::instance;
    dao.level = 9;
    dao.maxxp = LevelUpController::instance->NextLevelExp();
    app.RunFrames(2);
    GameController& gc = *GameController::instance;
    Object& game = *gc.Owner();
    const Rect card = RectMath::WorldRect(*game.Find("Card"));

    const std::string plain = client.Save("rewards_plain");

    // The celebration, final state of a MEGA WIN.
    ASSERT_TRUE(PlayLinks::Get().showJackpot(1000000, 4));
    app.RunFrames(2);
    JackpotAnimation& j = *dao.jackpotScreen->GetComponent<JackpotAnimation>();
    j.SkipAnimation();
    app.RunFrames(2);
    const std::string celebration = client.Save("rewards_celebration");
    EXPECT_LT(Brightness(app, celebration, card), Brightness(app, plain, card)) << "the card is dimmed behind it";
    j.Click();
    app.RunFrames(33);  // the exit
    EXPECT_FALSE(dao.jackpotScreen->IsActiveSelf());

    // Reaching level 10: three rows.
    GameFunctions::AddExp(dao.maxxp);
    app.RunFrames(20);  // grown
    client.Save("rewards_levelup");
    game.Find("Overlays/LevelUp/Levels/LevelUpScreen")->SetActive(false);

    // A trophy.
    dao.canGetTrophy = true;
    TrophySystem& t = *game.Find("Overlays/Trophy/Trophies")->GetComponent<TrophySystem>();
    t.GetTrophy();
    app.RunFrames(20);
    client.Save("rewards_trophy");
    t.CloseScreen();

    // The forecast's tooltip (level 10 now: the rewards of level 11).
    game.Find("Forecast/NextLevelReward")->GetComponent<NextLevelReward>()->ToggleToolTip();
    app.RunFrames(14);  // faded in
    client.Save("rewards_forecast");
}
