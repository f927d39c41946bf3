#include "game/core/LevelRules.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// level x (base + multiplier x (level + 1)) in 64 bits: the same number as
// the 32-bit product wherever that one fits, and still the true amount at
// levels where it would not. Beyond 64 bits (no record loads such a level)
// it is counted in doubles, never overflowed.
double Formula(int level, int base, int multiplier) {
    const int64_t next = int64_t{level} + 1;
    const int64_t inner = int64_t{multiplier} * next + base;   // at most 2^62 + 2^31: always fits
    int64_t product = 0;
    if (!__builtin_mul_overflow(int64_t{level}, inner, &product)) return static_cast<double>(product);
    return static_cast<double>(level) * (static_cast<double>(base) + static_cast<double>(multiplier) * static_cast<double>(next));
}

constexpr std::array<std::pair<int, const char*>, 8> BORDERS = {{
    {25, "Border_bronze2"},
    {50, "Border_bronze3"},
    {75, "Border_silver1"},
    {100, "Border_silver2"},
    {125, "Border_silver3"},
    {150, "Border_gold1"},
    {175, "Border_gold2"},
    {200, "Border_gold3"},
}};
}  // namespace

double CardExp(double betAmount, int expBase) { return std::floor(betAmount / static_cast<double>(expBase)); }

double LevelRules::CardExp(double betAmount) const { return ::CardExp(betAmount, expBase); }

double LevelRules::NextLevelExpAt(int level) const {
    return Formula(level, levelUpExpBase, levelUpExpMultiplier);
}

double LevelRules::RewardCalcAt(int level) const { return Formula(level, rewardBase, rewardMultiplier); }

std::string LevelRules::BorderFor(int level) {
    for (const auto& [at, name] : BORDERS)
        if (at == level) return name;
    return {};
}
