// The daily features on the embedded cloud across two launches from one
// data folder: the first launch's login day opens the streak, the player
// claims it, spins the free spin and collects the timed bonus; the second
// launch finds every reward in the record, the day's prize claimed and the
// day's free spin used.
#include <gtest/gtest.h>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/core/DAO.h"
#include "game/daily/RouletteScreen.h"
#include "game/daily/TimeController.h"
#include "game/play/GameController.h"
#include "game/screens/DailyLayer.h"
#include "game/screens/PlayerStart.h"
#include "tests/e2e/Launch.h"
#include "tests/support/Wait.h"

namespace {
// A launch with the daily layout at hand.
struct DailyLaunch : Launch {
    using Launch::Launch;
    // The lobby is up and the login day has run.
    bool Ready() {
        return HomeShown([] {
            return TimeController::instance && TimeController::instance->Isgettime() && !DAO::instance->lastLogin.IsMin();
        });
    }
    Object& At(const std::string& path) {
        Object* o = canvas->Find("Daily/" + path);
        if (!o) o = canvas->Find("Game/" + std::string(DailyLayer::SLOT) + "/" + path);  // the DAILY button
        if (!o) {
            ADD_FAILURE() << "no Daily/" << path;
            std::abort();
        }
        return *o;
    }
    bool Press(const std::string& path) {
        Button* b = At(path).GetComponent<Button>();
        return b && b->Press();
    }
};
}  // namespace

TEST(DailyAcrossLaunches, WhatTheDailyFeaturesPaidIsThereAfterARestart) {
    TempFolder data;
    double coins = 0, gems = 0;
    {
        DailyLaunch first(data.Path());
        ASSERT_TRUE(first.Ready());
        DAO& dao = *DAO::instance;
        ASSERT_TRUE(first.At("DailyStreak").IsActive()) << "a new player's login day opens the streak";
        ASSERT_TRUE(dao.hasFreeRouletteSpin);
        first.scene->Advance(0.1);
        ASSERT_TRUE(first.Press("DailyStreak/Panel/Claim"));
        first.scene->Advance(2);
        EXPECT_FALSE(first.At("DailyStreak").IsActive());

        first.At("Roulette").SetActive(true);
        first.scene->Advance(0.1);
        ASSERT_TRUE(first.Press("Roulette/Panel/Spin"));
        first.scene->Advance(5);
        EXPECT_FALSE(dao.hasFreeRouletteSpin);
        EXPECT_TRUE(dao.dailyQuestsPaid[4]) << "the spin quest paid";

        first.scene->Advance(300);
        ASSERT_TRUE(first.canvas->Find("Lobby/MenuBot/BtnDaily")->GetComponent<Button>()->Press());  // the lobby's menu
        first.scene->Advance(0.1);
        ASSERT_TRUE(first.Press("Menu/Panel/Bonus"));
        EXPECT_EQ(dao.bonusCoins, 1);
        coins = dao.coins;
        gems = dao.gems;
        EXPECT_GE(coins, 150000 + 250000 + 15000);
        first.scene->Advance(0.5);
    }
    {
        DailyLaunch second(data.Path());
        ASSERT_TRUE(second.Ready());
        DAO& dao = *DAO::instance;
        EXPECT_EQ(dao.coins, coins);
        EXPECT_EQ(dao.gems, gems);
        EXPECT_TRUE(dao.daysComplete[0]);
        EXPECT_FALSE(second.At("DailyStreak").IsActive()) << "today's prize is claimed";
        EXPECT_FALSE(dao.hasFreeRouletteSpin) << "today's free spin is used";
        EXPECT_TRUE(dao.dailyQuestsPaid[4]) << "the day's paid quests are kept";
        dao.gems = 100;
        second.At("Roulette").SetActive(true);
        second.scene->Advance(0.1);
        const double before = dao.coins;
        ASSERT_TRUE(second.Press("Roulette/Panel/Spin"));
        auto& wheel = *second.At("Roulette").GetComponent<RouletteScreen>();
        const double prize = wheel.prizeType == RouletteScreen::PRIZE_COINS ? wheel.prizeValue : 0;
        second.scene->Advance(5);
        EXPECT_EQ(dao.coins, before + prize) << "a second spin the same day pays no quest";
    }
}
