#pragma once
// The money and experience of a settled card, as plain functions: the game's
// payout and celebration code and the simulator price cards with the same
// arithmetic. Payments are never rounded; only the texts on the card and the
// celebration's amount are, half to even.
#include <string>
#include <vector>

#include "game/core/LevelRules.h"
#include "game/play/CardGenerator.h"

inline constexpr int CELEBRATION_MIN_ICON = 11;       // prize icons 11..14 get a celebration on a winner card

double PrizeValue(double bet, float multiplier);      // one copy's pay: bet x multiplier in double, unrounded
double RoundHalfEven(double value);                   // nearest integer, halves to the even neighbour
std::string ValueText(double bet, float multiplier);  // the value text of one icon: rounded, plain digits, no K/M
int CountMatches(const CardOutcome& card);            // card icons equal to the prize icon
// Everything the card pays: one PrizeValue per match, added up in screen order, unrounded.
double CardPayout(const CardOutcome& card, double bet, const CardTuning& tuning);
bool IsWinningPayout(double payout, double bet);      // more than the bet; paying the bet back is no win
bool IsJackpotCard(const CardOutcome& card);          // a winner card with the jackpot icon
int CelebrationLevel(const CardOutcome& card);        // 1..4 for a winner card with icon 11..14, else 0
inline bool IsCelebrationCard(const CardOutcome& card) { return CelebrationLevel(card) > 0; }
// The amount the celebration counts up to: one copy's pay, rounded half to even.
double CelebrationAmount(const CardOutcome& card, double bet, const CardTuning& tuning);
double CardExperience(double bet, float expMultiplier);  // what a finished card adds: CardExp(bet) (LevelRules.h) x expMultiplier

// The value texts of a dealt card at one bet: what the card shows, and what a
// bet change rewrites (the icons themselves stay).
struct CardValueTexts {
    std::string prize;                 // the prize area's icon
    std::vector<std::string> icons;    // the card icons, screen order
};
CardValueTexts PriceCard(const CardOutcome& card, double bet, const CardTuning& tuning);

// One card settled at one bet: what the play controller pays and counts.
struct CardSettlement {
    int matches = 0;
    double payout = 0;            // the unrounded total (also what biggestWin compares)
    bool hit = false;             // pays anything
    bool win = false;             // pays more than the bet (counted in winsNumber)
    bool jackpot = false;         // counted in jackpotsNumber
    int celebrationLevel = 0;     // 0: no celebration
    double exp = 0;               // experience added
};
CardSettlement SettleCard(const CardOutcome& card, double bet, const CardTuning& tuning, float expMultiplier);
