// A player whose lifetime and daily counts have reached INT_MAX (a record
// may hold that much) plays on: a jackpot card, a trophy, a new session and
// a level-up at the last level leave every count at its limit, never
// wrapped negative (the sanitized build also checks no signed overflow
// happens on the way).
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "game/core/GameFunctions.h"
#include "game/core/GameSetup.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/TrophySystem.h"
#include "game/progression/LevelUpController.h"
#include "tests/game/screens/RewardScreensFixture.h"

TEST(CountersAtLimit, PlayingOnLeavesEveryCountAtItsLimit) {
    RewardScreens r;
    DAO& dao = r.g.Dao();
    const std::vector<std::pair<const char*, int*>> counts = {
        {"cardsPlayed", &dao.cardsPlayed},           {"dailyCardsPlayed", &dao.dailyCardsPlayed},
        {"winsNumber", &dao.winsNumber},             {"jackpotsNumber", &dao.jackpotsNumber},
        {"dailyWins", &dao.dailyWins},               {"dailyBigWins", &dao.dailyBigWins},
        {"currentTrophies", &dao.currentTrophies},   {"sessions", &dao.sessions},
    };
    for (const auto& [name, count] : counts) *count = INT_MAX;

    r.g.SeedNextCard([](const CardOutcome& c) { return c.winnerCard && c.generatedPrizeIconId == 14; });
    r.g.Controller().Init();
    r.g.ScratchMainAbove(0.95f);
    r.g.ScratchPrizeAbove(0.95f);
    r.g.FixedStep();
    r.g.Advance(1.0);
    r.Trophies().GetTrophy();
    r.g.Hub().CallUpdateSessions();
    for (const auto& [name, count] : counts) EXPECT_EQ(INT_MAX, *count) << name;

    // The last level a record can hold stays the last, whatever the experience.
    dao.level = MAX_LEVEL;
    dao.maxxp = r.Rules().NextLevelExp();
    dao.xp = dao.maxxp;
    GameFunctions::AddExp(1);
    EXPECT_EQ(MAX_LEVEL, dao.level);
}
