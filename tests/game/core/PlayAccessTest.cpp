// Which game and tier a player may open, and what is opened instead when
// the asked one is shut: on a small catalogue of three games.
#include "game/core/PlayAccess.h"

#include <gtest/gtest.h>

#include "tests/support/GameState.h"

namespace {
using PlayAccess::Refusal;

// Game 0 and 1 unlocked, game 2 locked; tiers open at levels 0, 10 and 40,
// with first bets of 10K, 100K and 1M.
void SmallCatalogue(DAO& dao) {
    dao.cards.assign(3, DAO::Card{});
    for (int i = 0; i < 3; ++i) {
        DAO::Card& c = dao.cards[size_t(i)];
        c.Id = i;
        c.unlocked = i < 2;
        c.lowbetunlocked = 0;
        c.mediumbetunlocked = 10;
        c.highbetunlocked = 40;
        c.lowBet = {10000, 20000, 30000, 40000, 50000};
        c.mediumBet = {100000, 200000, 300000, 400000, 500000};
        c.highBet = {1000000, 2000000, 3000000, 4000000, 5000000};
    }
}
}  // namespace

// The rows sit on both sides of a limit, so a comparison that is off by one fails: level 39
// against the top tier's 40, and 999999 coins against its first bet of 1000000. In the row asking
// for game 2 at level 1 with 150000 coins, game 2 is locked, so game 1 is taken; tier 2 needs
// level 40 and tier 1 level 10, which leaves tier 0 although the coins would cover a medium bet.
TEST(PlayAccess, EachLockRefusesWithItsReason) {
    struct Case {
        const char* name;
        int level;
        double coins;
        int game, tier;
        Refusal refusal;
        // Left empty in the two rows whose game or tier does not exist; the loop moves on before
        // comparing it.
        PlayAccess::Choice nearest;
    };
    const Case cases[] = {
        {"an open choice stays", 40, 1e6, 1, 2, Refusal::None, {1, 2}},
        {"outside the catalogue", 40, 1e6, 3, 0, Refusal::NoSuchGame, {}},
        {"no such tier", 40, 1e6, 0, 3, Refusal::NoSuchTier, {}},
        {"a locked game falls back to the unlocked one before it", 40, 1e6, 2, 2, Refusal::GameLocked, {1, 2}},
        {"one level short of the tier", 39, 1e6, 1, 2, Refusal::TierLevel, {1, 1}},
        {"exactly the tier's level", 10, 1e6, 0, 1, Refusal::None, {0, 1}},
        {"one coin short of the first bet", 40, 999999, 0, 2, Refusal::FirstBetUnaffordable, {0, 1}},
        {"exactly the first bet", 40, 1e6, 0, 2, Refusal::None, {0, 2}},
        {"the level-1 player asking for a high tier of a locked game", 1, 150000, 2, 2, Refusal::GameLocked, {1, 0}},
        {"no tier affordable: the lowest, whose card offers coins", 40, 0, 1, 2, Refusal::FirstBetUnaffordable, {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedGameState state;
        DAO& dao = state.State();
        SmallCatalogue(dao);
        dao.level = c.level;
        dao.coins = c.coins;
        EXPECT_EQ(PlayAccess::Check(dao, c.game, c.tier), c.refusal) << PlayAccess::ToString(PlayAccess::Check(dao, c.game, c.tier));
        if (c.refusal == Refusal::NoSuchGame || c.refusal == Refusal::NoSuchTier) continue;
        const PlayAccess::Choice n = PlayAccess::Nearest(dao, c.game, c.tier);
        EXPECT_EQ(n.game, c.nearest.game);
        EXPECT_EQ(n.betId, c.nearest.betId);
        // 10000 is the smallest bet in the catalogue. With that much, the choice handed back must
        // pass Check itself; with 0 coins the answer {1, 0} is still refused, so a caller cannot
        // take Nearest's result as playable without checking it.
        EXPECT_EQ(PlayAccess::Check(dao, n.game, n.betId) == Refusal::None, c.coins >= 10000)
            << "what is opened instead is open, unless no bet at all is affordable";
    }
}

TEST(PlayAccess, WithNoGameUnlockedTheFirstGameIsOpened) {
    ScopedGameState state;
    DAO& dao = state.State();
    SmallCatalogue(dao);
    // With all three locked there is no unlocked game to step back to, so the answer is game 0
    // even though it is locked too.
    for (DAO::Card& c : dao.cards) c.unlocked = false;
    dao.level = 1;
    EXPECT_EQ(PlayAccess::Check(dao, 1, 0), Refusal::GameLocked);
    const PlayAccess::Choice n = PlayAccess::Nearest(dao, 1, 0);
    EXPECT_EQ(n.game, 0);
    EXPECT_EQ(n.betId, 0);
}
