#pragma once
// How scratch-sim shows its figures: one JSON object for scripts, or a table
// for a person.
#include <cstdint>
#include <optional>
#include <string>

#include "game/sim/Simulation.h"

// What a run of sessions showed, for the report beside the chart.
struct SessionSummary {
    uint64_t sessions = 0;
    int cardsPerSession = 0;
    double startCoins = 0;
    double mean = 0, p5 = 0, p50 = 0, p95 = 0;   // balances after the session
    double brokeShare = 0;                       // sessions that ran out of coins for the bet
    std::string chartPath;
};
SessionSummary SummariseSessions(const SessionResult& result, int cardsPerSession, double startCoins);

struct SimRun {
    SimTable table;
    SimFigures figures;
    uint64_t seed = 0;                           // the simulated run's seed (unused when exact)
    std::optional<SessionSummary> sessions;
};

std::string ReportJson(const SimRun& run);        // one line, keys in a fixed order
std::string ReportTable(const SimRun& run);       // several lines of aligned text

// The paytable of one table at `odds.bet`, as the odds page of the prize
// table shows it: per prize icon its multiplier, its prize and its chance,
// then the chances of each kind of card and the return to player.
std::string PaytableJson(const SimTable& table, const CardOdds& odds);   // one line; probabilities from 0 to 1
std::string PaytableTable(const SimTable& table, const CardOdds& odds);  // aligned text: "1 in N" and percentages
