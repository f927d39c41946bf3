/*
 * Checks the currency helpers in GameFunctions and the start values of DAO. The helpers take only
 * an amount, so the fixture's ScopedGameState supplies the player state and event hub they work
 * on, and the tests see the results through references into it. Spending takes two steps from the
 * caller: VerifyCoins compares the balance, then a negative AddCoins takes the amount.
 */
#include "game/core/GameFunctions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/support/GameState.h"

namespace {
struct Currencies : testing::Test {
    // Declared first because dao and hub bind to it while the fixture is being built.
    ScopedGameState game;
    DAO& dao = game.State();
    EventManager& hub = game.Hub();
};
}  // namespace

TEST_F(Currencies, VerifyCoinsAtTheBoundary) {
    dao.coins = 50000;
    EXPECT_TRUE(GameFunctions::VerifyCoins(50000));    // equal to the balance: affordable
    EXPECT_FALSE(GameFunctions::VerifyCoins(50001));   // one more: not
    EXPECT_FALSE(GameFunctions::VerifyCoins(50000.01));
    EXPECT_TRUE(GameFunctions::VerifyCoins(0));
    // Comparisons with NaN are false, so a NaN price counts as not affordable.
    EXPECT_FALSE(GameFunctions::VerifyCoins(std::nan("")));
}

TEST_F(Currencies, AddersChangeTheFieldThenRaise) {
    std::vector<double> seen;
    // The listener reads the field when its event fires, so a helper that raised before adding
    // would record the old value.
    hub.OnAddCoins.Subscribe(nullptr, [&] { seen.push_back(dao.coins); });
    hub.OnAddGems.Subscribe(nullptr, [&] { seen.push_back(dao.gems); });
    hub.OnAddExp.Subscribe(nullptr, [&] { seen.push_back(dao.xp); });
    GameFunctions::AddCoins(-50000);  // a bet
    GameFunctions::AddGems(3);
    GameFunctions::AddGems(-1);
    GameFunctions::AddExp(12.5);
    // 150000 - 50000 leaves 100000 coins; the gems go from 0 to 3, then to 2.
    EXPECT_EQ(seen, (std::vector<double>{100000, 3, 2, 12.5}));
    GameFunctions::AddCoins(-200000);  // no balance check inside: the caller checks
    EXPECT_EQ(dao.coins, -100000);
}

TEST_F(Currencies, ExpPercentage) {
    dao.xp = 70;
    dao.maxxp = 280;
    EXPECT_FLOAT_EQ(GameFunctions::GetExpPerc(), 0.25f);
    dao.maxxp = 0;  // before the level rules set a threshold
    EXPECT_EQ(GameFunctions::GetExpPerc(), 0.0f);
}

TEST(PlayerState, InitialValues) {
    DAO dao;
    EXPECT_EQ(dao.coins, 150000);
    EXPECT_EQ(dao.level, 0);
    EXPECT_EQ(dao.expMultiplier, 1.0f);
    EXPECT_EQ(dao.playerName, "Guest");
    EXPECT_EQ(dao.playerCountryId, 20);
    EXPECT_EQ(dao.playerLocation, "Test Location");
    EXPECT_EQ(dao.playerAge, "99");
    EXPECT_EQ(dao.totalIcons, 14);
    EXPECT_EQ(dao.winRatio, 20);
    EXPECT_EQ(dao.loseRatio, 80);
    EXPECT_EQ(dao.winnerCardPrizePerc[1], 9.7f);
    EXPECT_EQ(dao.jackpotChance, 0.3f);
    EXPECT_EQ(dao.prizeWinMultiplier.size(), 15u);
    EXPECT_EQ(dao.prizeWinMultiplier[14], 20.0f);
    EXPECT_TRUE(dao.cards.empty());
    EXPECT_TRUE(dao.firstLogin.IsMin());
    EXPECT_TRUE(dao.lastIap.IsMin());
    EXPECT_EQ(dao.avatarAtlas, "avatarAtlas");
}
