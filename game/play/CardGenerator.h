#pragma once
// Decides a card before it is scratched: winner or loser, the prize icon, how
// many copies of it stand on the card and which icons fill the rest, in
// screen order. Pure: tuning and a Random in, the outcome out, nothing on
// screen. GameController turns the outcome into icons; the simulator and the
// tests play the very same code. Every draw comes from the Random passed in,
// in a fixed order, so a seed replays the same cards.
#include <array>
#include <cstdint>
#include <span>

#include "game/play/CardTuning.h"

class Random;

// Which branch of the generation made the card.
enum class CardKind : uint8_t {
    WINNER_LOW_PRIZE,    // icons 5..9, one or two copies
    WINNER_HIGH_PRIZE,   // icons 10..13, one copy
    WINNER_JACKPOT,      // icon 14, one copy
    LOSER_NO_MATCH,      // the prize icon is nowhere on the card
    LOSER_CONSOLATION,   // icons 1..3, one to three copies
    LOSER_ICON4,         // icon 4 (pays the bet back per copy), one or two copies
};

struct CardOutcome {
    CardKind kind = CardKind::LOSER_NO_MATCH;
    bool winnerCard = false;            // only winner cards may be celebrated
    int generatedPrizeIconId = 0;       // icon of the prize area, 0..14
    int prizeQtd = 0;                   // copies of the prize icon on the card; 0 on a no-match loser
    int iconCount = 0;                  // icons on the card (the tuning's totalIcons)
    std::array<uint8_t, MAX_CARD_ICONS> generatedIconsId{};  // icon numbers in screen order

    std::span<const uint8_t> Icons() const { return {generatedIconsId.data(), static_cast<std::size_t>(iconCount)}; }
    // A no-match loser leaves the controller's prizeQtd field as the previous card set it.
    bool SetsPrizeQtd() const { return kind != CardKind::LOSER_NO_MATCH; }
};

// A weighted choice over precomputed float running sums (the last one is the
// top of the draw): the first entry whose running sum is >= draw, the last
// entry when none is (a NaN draw, or a sum that rounding left short).
int WeightedIndex(std::span<const float> runningSums, float draw);

class CardGenerator {
public:
    // Tuning that fails CardTuning::Problem() is logged and replaced by the
    // default tuning, so a bad configuration never hangs or crashes a card.
    explicit CardGenerator(const CardTuning& tuning);

    void Generate(Random& random, CardOutcome& out) const;    // the hot path: no allocation
    CardOutcome Generate(Random& random) const;

    const CardTuning& Tuning() const { return tuning; }       // the tuning in use (after the fallback)

    // A weight table as the generator draws from it: running sums in float,
    // in table order. Shared with the exact calculation of the simulator.
    struct Choice {
        std::array<float, 5> sums{};
        int count = 0;
        float Total() const { return sums[count - 1]; }
        int Pick(Random& random) const;                       // one RandReal(0, total), then WeightedIndex
        double Probability(int i) const;                      // share of the draw range that entry i takes
    };
    const Choice& WinnerTop() const { return winnerTop; }     // low prize, high prize, jackpot
    const Choice& WinnerLow() const { return winnerLow; }     // icons 5..9
    const Choice& WinnerHigh() const { return winnerHigh; }   // icons 10..13
    const Choice& LoserTop() const { return loserTop; }       // no match, consolation, icon 4
    const Choice& LoserLow() const { return loserLow; }       // icons 1..3

    // Whether any tuning deals a card of this kind: a winner or loser with
    // `copies` of `prizeIcon` on it. What a stored card is checked against.
    static bool CanDeal(bool winner, int prizeIcon, int copies);

private:
    CardTuning tuning;
    Choice winnerTop, winnerLow, winnerHigh, loserTop, loserLow;

    void GenerateWinnerCard(Random& random, CardOutcome& out) const;
    void GenerateLoserCard(Random& random, CardOutcome& out) const;
    void SetWinnerCard(Random& random, int iconNumber, int prizeQt, CardOutcome& out) const;
};
