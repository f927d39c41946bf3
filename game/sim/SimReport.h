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
