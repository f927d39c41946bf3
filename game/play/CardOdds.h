#pragma once
// The exact odds of a card: every leaf of the generator's tree of draws,
// weighed by how likely it is and priced with the settlement code the game
// pays with. No card is played, so the figures carry no luck. The odds page
// of the prize table shows them for the bet in play; the simulator prints
// the same figures (--exact, --paytable).
//
// Cost: about forty leaves, each settled once: some 26 us for one bet and
// 0.13 ms for a tier's five in an unoptimised build (bench/CardOddsBench.cpp),
// under 1% of a frame, so the main thread computes them when asked.
#include <array>
#include <string>
#include <vector>

#include "game/play/CardTuning.h"

// One leaf of the generator's tree of draws: a kind of card and how likely it is.
struct CardLeaf {
    double probability = 0;
    bool winnerCard = false;
    int prizeIcon = 0;
    int copies = 0;                // 0: the prize icon is not on the card
};
std::vector<CardLeaf> CardLeaves(const CardTuning& tuning);   // probabilities add up to 1; zero-weight leaves left out

// The chances of one card at one bet, each a probability from 0 to 1.
struct CardOdds {
    double bet = 0;
    double rtp = 0;                // expected pay of one card, in bets: the return to player
    double rtpSdPerCard = 0;       // spread of one card's pay, in bets
    double hitRate = 0;            // pays anything
    double noPrizeRate = 0;        // pays nothing: 1 - hitRate, summed from its own leaves
    double consolationRate = 0;    // a loser card that still pays (icons 1 to 4)
    double winRate = 0;            // pays more than the bet
    double jackpotRate = 0;        // winner cards with the jackpot icon
    double celebrationRate = 0;    // cards that open the big-win celebration, any level
    std::array<double, CARD_ICON_IMAGES> prizeRate{};   // per prize icon: cards that paid with it
    std::array<double, CARD_ICON_IMAGES> prizeRtp{};    // its part of the rtp
};
// The weighed tree at `bet` (positive). Tuning that fails CardTuning::Problem()
// is priced as the generator would deal it: with the default tuning.
CardOdds ExactCardOdds(const CardTuning& tuning, double bet);

// The texts the odds are written in, in the device's number format, so the
// screen and the simulator print the very same figures.
std::string OneInText(double probability);    // N of "1 in N": "4.8" below 10, else whole and grouped ("1,587"); "" for 0
std::string PercentText(double probability);  // "19.3%", "1.75%", "0.063%": two significant digits at least; "0%" for 0
