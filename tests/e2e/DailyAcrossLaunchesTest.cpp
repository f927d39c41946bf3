// The daily features on the embedded cloud across launches from one data
// folder: the first launch's login day opens the streak, the player claims
// it, spins the free spin and collects the timed bonus; the second launch
// finds every reward in the record, the day's prize claimed and the day's
// free spin used. And the day's quest counts, on a scripted studio clock:
// kept by a relaunch the same day, started again the next.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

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
#include "engine/scratch/ScratchSurface.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/PlayerRecord.h"
#include "game/daily/DailyQuestScreen.h"
#include "game/daily/ServerTime.h"
#include "game/progression/BetChoose.h"
#include "game/screens/PlayerStart.h"
#include "game/ui/ScreenTransitionManager.h"
#include "platform/cloud/CloudDatabase.h"
#include "tests/e2e/Launch.h"
#include "tests/game/daily/TimeServer.h"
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
    // The lobby is up and the login day of the server's `body` has run.
    bool LoggedInOn(const std::string& body) {
        const Date day = *ServerTime::Parse(body);
        return HomeShown([&] { return DAO::instance->lastLogin == day; });
    }
    bool Settled() const { return !ScreenTransitionManager::instance->istransition; }
    // From the lobby, game 0 at its low tier, `n` cards scratched clean and settled.
    void PlayCards(int n) {
        ASSERT_TRUE(Until([&] { return Settled(); }));
        ASSERT_TRUE(canvas->Find("Lobby/Content/Catalog/Viewport/Content/Double0/Up")->GetComponent<Button>()->Press());
        ASSERT_TRUE(Until([&] { return BetChooseScreen::instance->IsShown() && Settled(); }));
        ASSERT_TRUE(BetChooseScreen::instance->Tier(0)->Owner()->GetComponent<Button>()->Press());
        GameController& game = *GameController::instance;
        ASSERT_TRUE(Until([&] { return game.IsShown() && Settled(); }));
        for (int card = 0; card < n; ++card) {
            for (ScratchSurface* s : {game.card, game.cardPrize})
                for (int y = 0; y < s->Height(); y += 4) s->EraseLine({0, float(y)}, {float(s->Width()), float(y)});
            ASSERT_TRUE(Until([&] { return game.currentState == GameController::STATE_COMPLETED; }));
            scene->Advance(6);   // past any celebration
            game.NextCard();
        }
    }
    // The private record's subtree at `key`, as the cloud holds it now.
    nlohmann::json Stored(const std::string& key) {
        nlohmann::json value;
        bool read = false;
        AuthManager::instance->database->GetReference(PlayerRecord::PrivatePath(AuthManager::instance->GetUserId()) + "/" + key)
            .GetValueAsync([&](const ReadResult& r) {
                read = true;
                if (r && (*r)->GetRawJsonValue()) value = nlohmann::json::parse(*(*r)->GetRawJsonValue());
            });
        EXPECT_TRUE(Until([&] { return read; }));
        return value;
    }
    const DailyQuestScreen& Quests() { return *At("DailyQuests").GetComponent<DailyQuestScreen>(); }
};
}  // namespace

TEST(DailyAcrossLaunches, TheDaysQuestCountsGoOnAfterARelaunchAndStartAgainTheNextDay) {
    TempFolder data;
    const std::string morning = "03-10-2027/09:00:00", evening = "03-10-2027/21:30:00", nextDay = "03-11-2027/08:00:00";
    int wins = 0;
    double coinsWon = 0;
    {
        TimeServer clock({{200, morning}});
        DailyLaunch first(data.Path(), "", clock.Url());
        ASSERT_TRUE(first.LoggedInOn(morning));
        first.scene->Advance(0.1);
        ASSERT_TRUE(first.Press("DailyStreak/Panel/Claim"));   // the new player's streak pop-up is over the lobby
        first.scene->Advance(2);
        first.PlayCards(3);
        const DAO& dao = *DAO::instance;
        ASSERT_EQ(dao.dailyCardsPlayed, 3);
        wins = dao.dailyWins;
        coinsWon = dao.dailyCoinsWon;
    }
    {
        TimeServer clock({{200, evening}});
        DailyLaunch second(data.Path(), "", clock.Url());
        ASSERT_TRUE(second.LoggedInOn(evening));
        const DAO& dao = *DAO::instance;
        EXPECT_EQ(dao.dailyCardsPlayed, 3) << "the same day goes on counting";
        EXPECT_EQ(dao.dailyWins, wins);
        EXPECT_EQ(dao.dailyCoinsWon, coinsWon);
        EXPECT_EQ(second.Quests().quests[0].currentProgress, 3) << "the cards quest shows it";
        second.PlayCards(1);
        EXPECT_EQ(dao.dailyCardsPlayed, 4);
        EXPECT_EQ(second.Stored("daily-counters/cards-played"), 4);
    }
    {
        TimeServer clock({{200, nextDay}});
        DailyLaunch third(data.Path(), "", clock.Url());
        ASSERT_TRUE(third.LoggedInOn(nextDay));
        const DAO& dao = *DAO::instance;
        EXPECT_EQ(dao.dailyCardsPlayed, 0) << "a new day starts again";
        EXPECT_EQ(dao.dailyWins, 0);
        EXPECT_EQ(dao.dailyCoinsWon, 0);
        EXPECT_EQ(third.Quests().quests[0].currentProgress, 0);
        EXPECT_EQ(third.Stored("daily-counters"),
                  (nlohmann::json{{"big-wins", 0}, {"cards-played", 0}, {"coins-won", 0}, {"spins", 0}, {"wins", 0}}));
    }
}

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
