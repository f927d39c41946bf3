/*
 * Prices a card with plain functions that work from their arguments and change no player record.
 * PrizeValue is the base of the payout, the value texts and the celebration amount, and SettleCard
 * gathers the results into one struct.
 */
#include "game/play/Payout.h"

#include <cmath>
#include <cstdio>

double PrizeValue(double bet, float multiplier) { return bet * static_cast<double>(multiplier); }

double RoundHalfEven(double value) {
    // Infinity minus its own floor is not a number, so non-finite values leave before the fraction
    // is taken.
    if (!std::isfinite(value)) return value;
    double whole = std::floor(value);
    const double fraction = value - whole;
    // A tie goes up only from an odd whole: 2.5 stays 2, 3.5 becomes 4, and -2.5 has the floor -3
    // and becomes -2.
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2.0) != 0.0)) whole += 1.0;
    return whole + 0.0;  // no "-0" on the card
}

std::string ValueText(double bet, float multiplier) {
    char text[48];
    std::snprintf(text, sizeof text, "%.0f", RoundHalfEven(PrizeValue(bet, multiplier)));
    return text;
}

int CountMatches(const CardOutcome& card) {
    int matches = 0;
    for (const uint8_t icon : card.Icons()) matches += icon == card.generatedPrizeIconId;
    return matches;
}

double CardPayout(const CardOutcome& card, double bet, const CardTuning& tuning) {
    const double each = PrizeValue(bet, tuning.prizeWinMultiplier[card.generatedPrizeIconId]);
    double sum = 0;
    // Adding copy by copy instead of multiplying takes the same steps as PaidCards::Book, so both
    // reach the same double for the same bet, multiplier and number of copies.
    for (const uint8_t icon : card.Icons()) {
        if (icon == card.generatedPrizeIconId) sum += each;
    }
    return sum;
}

CardValueTexts PriceCard(const CardOutcome& card, double bet, const CardTuning& tuning) {
    CardValueTexts texts;
    texts.prize = ValueText(bet, tuning.prizeWinMultiplier[card.generatedPrizeIconId]);
    texts.icons.reserve(card.Icons().size());
    for (const uint8_t icon : card.Icons()) texts.icons.push_back(ValueText(bet, tuning.prizeWinMultiplier[icon]));
    return texts;
}

bool IsWinningPayout(double payout, double bet) { return payout > bet; }

bool IsJackpotCard(const CardOutcome& card) { return card.winnerCard && card.generatedPrizeIconId == JACKPOT_ICON; }

int CelebrationLevel(const CardOutcome& card) {
    if (!card.winnerCard || card.generatedPrizeIconId < CELEBRATION_MIN_ICON || card.generatedPrizeIconId > JACKPOT_ICON)
        return 0;
    // Icon 11 gives level 1 and icon 14 gives level 4.
    return card.generatedPrizeIconId - CELEBRATION_MIN_ICON + 1;
}

double CelebrationAmount(const CardOutcome& card, double bet, const CardTuning& tuning) {
    return RoundHalfEven(PrizeValue(bet, tuning.prizeWinMultiplier[card.generatedPrizeIconId]));
}

double CardExperience(double bet, float expMultiplier) { return CardExp(bet) * static_cast<double>(expMultiplier); }

CardSettlement SettleCard(const CardOutcome& card, double bet, const CardTuning& tuning, float expMultiplier) {
    CardSettlement s;
    s.matches = CountMatches(card);
    s.payout = CardPayout(card, bet, tuning);
    // hit and win differ: 3 copies at bet 20 and multiplier 0.25 pay 15, which is a hit but no
    // win.
    s.hit = s.payout > 0;
    s.win = IsWinningPayout(s.payout, bet);
    s.jackpot = IsJackpotCard(card);
    s.celebrationLevel = CelebrationLevel(card);
    // Experience follows the bet, not the outcome, so a card that pays nothing earns as much as a
    // winner.
    s.exp = CardExperience(bet, expMultiplier);
    return s;
}
