#pragma once
// A histogram of the balances players hold after a session: bars, axes with
// amounts and counts, the starting balance as a red line.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/Pixels.h"

struct BalanceChartInfo {
    int cardsPerSession = 0;
    double startCoins = 0;
    double bet = 0;
    std::string title;     // e.g. the game and tier
};

// The top 0.5 % of balances share the last bar, so one jackpot does not
// squeeze every other bar into a sliver.
Pixels DrawBalanceChart(const std::vector<double>& balances, const BalanceChartInfo& info, int width = 960,
                            int height = 600);
bool WriteBalanceChart(const std::string& path, const std::vector<double>& balances, const BalanceChartInfo& info,
                       std::string& error);  // false, with a message, when the PNG cannot be written
