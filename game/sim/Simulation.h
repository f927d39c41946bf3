#pragma once
// Plays cards headless with the game's own generator and payout rules, or
// works the same figures out exactly from the tuning. A designer's tool: it
// runs in its own program, so it may use worker threads; each block of cards
// draws from its own Random seeded from (seed, block), so a seed gives the
// same figures whatever the number of threads.
#include <array>
#include <cstdint>
#include <vector>

#include "game/play/CardOdds.h"
#include "game/sim/SimConfig.h"

// The figures of a run (simulated) or their expectation for that many cards (exact).
struct SimFigures {
    bool exact = false;
    uint64_t cards = 0;
    double bet = 0;
    double betTotal = 0;           // what the cards cost
    double paidTotal = 0;          // what they paid back, unrounded
    double rtp = 0;                // paidTotal / betTotal
    double rtpStdError = 0;        // one standard error of rtp over `cards` cards
    double rtpSdPerCard = 0;       // spread of one card's pay, in bets
    double hitRate = 0;            // cards that pay anything
    double winRate = 0;            // cards that pay more than their bet
    double jackpotRate = 0;        // jackpot cards
    double celebrationRate = 0;    // cards that get a celebration
    double expTotal = 0;           // experience earned
    // Per prize icon: share of all cards that paid with it, and its part of the rtp.
    std::array<double, CARD_ICON_IMAGES> prizeRate{};
    std::array<double, CARD_ICON_IMAGES> prizeRtp{};
};

SimFigures SimulateCards(const SimTable& table, uint64_t cards, uint64_t seed, int threads);
SimFigures ExactFigures(const SimTable& table, uint64_t cards);  // the tree of draws, weighed (ExactCardOdds); no cards played

// Balances after `cardsPerSession` cards, one per session, starting from
// `startCoins` at the table's bet. As in the game, an unaffordable bet steps
// down the tier's table one step at a time before the next card, and a
// session stops early when not even the lowest bet can be paid (the player
// would be left at the no-coins pop-up).
struct SessionResult {
    std::vector<double> balances;  // session order
    uint64_t brokeSessions = 0;    // stopped early for want of coins
};
SessionResult SimulateSessions(const SimTable& table, uint64_t sessions, int cardsPerSession, double startCoins,
                               uint64_t seed, int threads);
