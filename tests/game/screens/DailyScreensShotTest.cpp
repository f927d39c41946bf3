// The daily screens as the client draws them, headless, over the game
// screen: the menu, the streak, the wheel mid-spin and at rest, and the
// quests, each saved as a PNG (build/.../daily_<name>.png) for a person to
// look at.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "game/core/DAO.h"
#include "game/daily/RouletteScreen.h"
#include "game/daily/TimeController.h"
#include "platform/cloud/StudioSite.h"
#include "tests/game/screens/HeadlessClient.h"
#include "tests/support/Wait.h"

TEST(DailyScreensShot, TheMenuTheStreakTheWheelAndTheQuests) {
    HeadlessClient client;
    App& app = client.app;
    ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 3}));
    DAO& dao = *DAO::instance;
    dao.level = 3;
    dao.daysComplete = {true, true, false, false, false, false, false};
    Object* canvas = Scene::Current()->Find("Canvas");
    ASSERT_TRUE(canvas);
    Object* daily = canvas->Find("Daily");
    ASSERT_TRUE(daily);
    auto* clock = Scene::Current()->CreateObject("Clock")->AddComponent<TimeController>(StudioSite::Open("", ""));
    ASSERT_TRUE(WaitUntil([clock] { return clock->Isgettime(); }, 10));
    dao.hasFreeRouletteSpin = true;

    daily->Find("Menu")->SetActive(true);
    app.RunFrames(2);
    client.Save("daily_menu");
    daily->Find("Menu")->SetActive(false);

    daily->Find("DailyStreak")->SetActive(true);
    app.RunFrames(2);
    client.Save("daily_streak");
    daily->Find("DailyStreak")->SetActive(false);

    dao.dailyCardsPlayed = 12;
    dao.dailyWins = 5;
    dao.dailyCoinsWon = 420000;
    EventManager::instance->CallUpdateQuests();
    daily->Find("DailyQuests")->SetActive(true);
    app.RunFrames(2);
    client.Save("daily_quests");
    daily->Find("DailyQuests")->SetActive(false);

    Random::Shared().Seed(8);
    Object* wheel = daily->Find("Roulette");
    wheel->SetActive(true);
    app.RunFrames(2);
    client.Save("daily_wheel");
    wheel->GetComponent<RouletteScreen>()->Spin();
    for (int i = 0; i < 300; ++i) app.RunFrames(1);   // the spin takes 4 s of game time at most 0.25 s a frame
    client.Save("daily_wheel_won");
}
