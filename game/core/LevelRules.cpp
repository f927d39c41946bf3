#include "game/core/LevelRules.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <utility>

namespace {
// a x (b + c x d) in 64 bits: the same number as the 32-bit product wherever
// that one fits, and still the true amount at levels where it would not.
double Formula(int a, int b, int c, int d) {
    const int64_t product = int64_t{a} * (int64_t{b} + int64_t{c} * int64_t{d});
    return static_cast<double>(product);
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
    return Formula(level, levelUpExpBase, levelUpExpMultiplier, level + 1);
}

double LevelRules::RewardCalcAt(int level) const { return Formula(level, rewardBase, rewardMultiplier, level + 1); }

std::string LevelRules::BorderFor(int level) {
    for (const auto& [at, name] : BORDERS)
        if (at == level) return name;
    return {};
}
