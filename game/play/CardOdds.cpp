/*
 * Computes card odds by walking the generator's draws as a tree instead of sampling them.
 * CardLeaves multiplies the chances along each branch into a list of leaves; ExactCardOdds builds
 * a sample card for each leaf, settles it and adds its probability to the figures it belongs to.
 * Both read the tuning back from a CardGenerator, so weights and prices come from the same
 * settings. The two text functions at the end turn the results into display strings.
 */
#include "game/play/CardOdds.h"

#include <algorithm>
#include <cmath>

#include "game/core/FormatNumber.h"
#include "game/play/CardGenerator.h"
#include "game/play/Payout.h"

namespace {
// A card with `copies` of the prize icon and fillers that never match, for
// weighing a leaf with the same payout code the game uses.
CardOutcome LeafCard(const CardLeaf& leaf, int totalIcons) {
    CardOutcome card;
    card.winnerCard = leaf.winnerCard;
    card.generatedPrizeIconId = leaf.prizeIcon;
    card.prizeQtd = leaf.copies;
    card.iconCount = totalIcons;
    // The filler must differ from the prize icon, or the card would hold more copies than the leaf
    // says: 1 when the prize is icon 0, else 0.
    const uint8_t filler = leaf.prizeIcon == 0 ? 1 : 0;
    for (int i = 0; i < totalIcons; ++i)
        card.generatedIconsId[i] = static_cast<uint8_t>(i < leaf.copies ? leaf.prizeIcon : filler);
    return card;
}
}  // namespace

std::vector<CardLeaf> CardLeaves(const CardTuning& tuning) {
    const CardGenerator generator(tuning);  // the same running sums the cards are drawn with
    const CardTuning& t = generator.Tuning();
    std::vector<CardLeaf> leaves;
    auto add = [&](double p, bool winner, int icon, int copies) {
        if (p > 0) leaves.push_back({p, winner, icon, copies});
    };
    // Copies of icons drawn with RandInt(0, 101) >= threshold: 101 - threshold of 101.
    auto twoCopies = [&](double p, bool winner, int icon, int threshold) {
        // Threshold 91 gives 10 of 101, about 9.9%; threshold 96 gives 5 of 101, about 5%.
        const double two = (101.0 - threshold) / 101.0;
        add(p * (1 - two), winner, icon, 1);
        add(p * two, winner, icon, 2);
    };

    const int64_t draws = static_cast<int64_t>(t.winRatio) + t.loseRatio;
    // The default ratios 20 and 80 give 21 of 100. The cap matters when loseRatio is 0: 100 and 0
    // would otherwise give 101 of 100, and pLoser would turn negative.
    const double pWinner = static_cast<double>(std::min<int64_t>(t.winRatio + 1, draws)) / static_cast<double>(draws);
    const double pLoser = 1 - pWinner;

    const auto& top = generator.WinnerTop();
    for (int i = 0; i < 5; ++i) {
        const double p = pWinner * top.Probability(0) * generator.WinnerLow().Probability(i);
        const int icon = 5 + i;
        if (icon <= 6)
            twoCopies(p, true, icon, 91);
        else if (icon == 7)
            twoCopies(p, true, icon, 96);
        else
            add(p, true, icon, 1);
    }
    for (int i = 0; i < 4; ++i) add(pWinner * top.Probability(1) * generator.WinnerHigh().Probability(i), true, 10 + i, 1);
    add(pWinner * top.Probability(2), true, JACKPOT_ICON, 1);

    const auto& loser = generator.LoserTop();
    // The no-match share is split evenly over the fifteen icons, each with 0 copies, so the prize
    // icon still varies although it is not on the card.
    for (int icon = 0; icon < CARD_ICON_IMAGES; ++icon) add(pLoser * loser.Probability(0) / CARD_ICON_IMAGES, false, icon, 0);
    const double consolation = pLoser * loser.Probability(1);
    const double icon1 = consolation * generator.LoserLow().Probability(0);
    add(icon1 * 86 / 100, false, 1, 1);  // b = RandInt(0, 100): 0..85, 86..95, 96..99
    add(icon1 * 10 / 100, false, 1, 2);
    add(icon1 * 4 / 100, false, 1, 3);
    twoCopies(consolation * generator.LoserLow().Probability(1), false, 2, 91);
    twoCopies(consolation * generator.LoserLow().Probability(2), false, 3, 96);
    twoCopies(pLoser * loser.Probability(2), false, 4, 96);
    return leaves;
}

CardOdds ExactCardOdds(const CardTuning& tuning, double bet) {
    const CardGenerator generator(tuning);
    const CardTuning& t = generator.Tuning();   // priced as it is dealt
    CardOdds f;
    f.bet = bet;
    double squares = 0;
    for (const CardLeaf& leaf : CardLeaves(t)) {
        const CardOutcome card = LeafCard(leaf, t.totalIcons);
        const CardSettlement s = SettleCard(card, bet, t, 1.0f);
        // Dividing by the bet makes every figure a multiple of it, which is why the bet must not
        // be 0.
        const double ratio = s.payout / bet;
        f.rtp += leaf.probability * ratio;
        squares += leaf.probability * ratio * ratio;
        if (s.hit) {
            f.hitRate += leaf.probability;
            f.prizeRate[leaf.prizeIcon] += leaf.probability;
            f.prizeRtp[leaf.prizeIcon] += leaf.probability * ratio;
            if (!leaf.winnerCard) f.consolationRate += leaf.probability;
        } else {
            f.noPrizeRate += leaf.probability;
        }
        if (s.win) f.winRate += leaf.probability;
        if (s.jackpot) f.jackpotRate += leaf.probability;
        if (s.celebrationLevel > 0) f.celebrationRate += leaf.probability;
    }
    // The variance is the mean of the squares less the square of the mean. Rounding can leave it a
    // hair below zero, and the square root would then be NaN.
    f.rtpSdPerCard = std::sqrt(std::max(0.0, squares - f.rtp * f.rtp));
    return f;
}

std::string OneInText(double probability) {
    if (!(probability > 0)) return "";
    const double n = 1 / probability;
    // The limit is 9.95 because 9.96 at one decimal would round to 10.0; it is written as 10
    // instead.
    return FormatNumber::InDevice(n, n < 9.95 ? 1 : 0);
}

std::string PercentText(double probability) {
    if (!(probability > 0)) return FormatNumber::InDevice(0, 0) + "%";
    const double percent = 100 * probability;
    // Two significant digits at least: 19.3, 1.75, 0.063, 0.0021.
    int decimals = percent >= 9.995 ? 1 : 2;
    // For 0.063 the logarithm is about -1.2, its floor -2, so 1 + 2 = 3 decimals keep both digits.
    // From 0.995 up, two decimals already round to 1.00.
    if (percent < 0.995) decimals = std::clamp(1 - static_cast<int>(std::floor(std::log10(percent))), 2, 8);
    return FormatNumber::InDevice(percent, decimals) + "%";
}
