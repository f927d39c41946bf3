#pragma once
// The part of the player state that decides what a card holds: the win and
// lose ratios, the chance tables and the prize multipliers. Kept apart from
// the DAO so the card generator, the payout rules and the simulator can be
// used (and tested) without the whole player state.
#include <array>
#include <string>

class DAO;

inline constexpr int CARD_ICON_IMAGES = 15;   // icon numbers 0..14: one image and one multiplier each
inline constexpr int MAX_CARD_ICONS = 15;     // storage bound for the icons of one card
inline constexpr int JACKPOT_ICON = 14;       // the top prize icon
inline constexpr int MAX_PRIZE_QTD = 3;       // most copies of the prize icon a card can carry

struct CardTuning {
    int winRatio = 20;                                               // weight of a winning card
    int loseRatio = 80;                                              // weight of a losing card
    std::array<float, 3> loserCardPrizePerc{70, 20, 10};             // no match, consolation, icon 4
    std::array<float, 3> loserCardLowPrizePerc{70, 20, 10};          // icons 1, 2, 3
    std::array<float, 2> winnerCardPrizePerc{90, 9.7f};              // low prize, high prize
    float jackpotChance = 0.3f;                                      // jackpot weight beside the two above
    std::array<float, 5> winnerCardLowPrizePerc{50, 30, 10, 7, 3};   // icons 5..9
    std::array<float, 4> winnerCardHighPrizePerc{60, 30, 8, 2};      // icons 10..13
    std::array<float, CARD_ICON_IMAGES> prizeWinMultiplier{
        0, 0.25f, 0.5f, 0.75f, 1, 1.5f, 2, 2.5f, 3, 4, 5, 7, 10, 15, 20};  // pay of one copy, times the bet
    int totalIcons = 14;                                             // icons on a card

    // Empty when the generator can use this tuning; else what is wrong, for a
    // log line or an error message (negative or non-finite weights, ratios that
    // give no draw, a card too small for its copies and fillers).
    std::string Problem() const;

    bool operator==(const CardTuning&) const = default;   // every field alike: the same cards, the same odds
    static CardTuning FromDAO(const DAO& dao);  // the tuning as the configuration loader left it in the player state
};
