#include "game/core/LevelRules.h"

#include <gtest/gtest.h>

#include <climits>

// The formulas count in 64 bits, and past them in doubles: no level, however
// wild, overflows (the sanitized build would stop on it).
TEST(LevelRulesTest, ThresholdsAndRewardsHoldForEveryLevel) {
    const LevelRules rules;
    const struct {
        int level;
        double threshold;   // level x (200 + 40 x (level + 1))
        double reward;      // level x (20000 + 150 x (level + 1))
    } cases[] = {
        {1, 280, 20300},
        {12, 8640, 263400},
        {100000, 400024000000.0, 1502015000000.0},
        {INT_MAX, 2147483647.0 * (200 + 40 * 2147483648.0), 2147483647.0 * (20000 + 150 * 2147483648.0)},
        {INT_MIN, -2147483648.0 * (200 + 40 * -2147483647.0), -2147483648.0 * (20000 + 150 * -2147483647.0)},
    };
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(rules.NextLevelExpAt(c.level), c.threshold) << c.level;
        EXPECT_DOUBLE_EQ(rules.RewardCalcAt(c.level), c.reward) << c.level;
    }
}
