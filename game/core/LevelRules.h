#pragma once
// The level formulas: experience per card, the threshold of each level, the
// coin and gem rewards of a level-up, and the avatar border every 25 levels.
// They are fixed numbers of the client, never tuning from the configuration:
// a default-constructed LevelRules holds them. Plain arithmetic on the level
// it is given, so the record loader, the play controller, the simulator and
// the level-up screens all count with the same numbers.
#include <string>

inline constexpr int EXP_BASE = 1000;                      // bet per point of experience
double CardExp(double betAmount, int expBase = EXP_BASE);  // floor(betAmount / expBase), before the multiplier

struct LevelRules {
    int expBase = EXP_BASE;           // bet per point of experience
    int levelUpExpBase = 200;         // level threshold
    int levelUpExpMultiplier = 40;    // level threshold
    int rewardBase = 20000;           // level-up coin reward
    int rewardMultiplier = 150;       // level-up coin reward

    static constexpr int GEM_REWARD = 3;            // paid on reaching every tenth level
    static constexpr int GEM_EVERY = 10;
    static constexpr int BONUS_EVERY = 5;           // a bonus of BONUS_FACTOR x the base reward on every fifth level
    static constexpr int BONUS_FACTOR = 10;
    static constexpr int BORDER_EVERY = 25;
    static constexpr int BORDER_MAX_LEVEL = 200;

    double CardExp(double betAmount) const;   // experience of one finished card, before the multiplier: floor(bet / expBase)
    double NextLevelExpAt(int level) const;   // threshold of a level: level x (200 + 40 x (level + 1)), in 64 bits
    double RewardCalcAt(int level) const;     // coins for leaving a level: level x (20000 + 150 x (level + 1)), in 64 bits

    static std::string BorderFor(int level);  // "Border_bronze2" for 25 .. "Border_gold3" for 200; empty otherwise
};
