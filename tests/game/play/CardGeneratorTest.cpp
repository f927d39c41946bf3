/*
 * Checks the card generator in two ways: exactly, against a slow reference written in plain steps,
 * and statistically, over large numbers of cards. The reference consumes random numbers in the
 * same order as the generator, so two Randoms with one seed must yield equal cards and end at the
 * same point in the sequence. A draw added, dropped or moved in either therefore fails the
 * comparison even if the odds stay right. Further tests cover the icons on each card, the weighted
 * choice at its edges, and which tunings are refused and replaced by the defaults.
 */
#include "game/play/CardGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <tuple>
#include <vector>

#include "engine/core/Log.h"
#include "engine/time/Random.h"
#include "game/play/Payout.h"

namespace {
// The card rules written out plainly, draw by draw, as a second reading of the
// rules to hold the fast generator to: same seed, same cards.
struct ReferenceCard {
    bool winner = false;
    int prize = 0;
    std::vector<int> icons;
    // Compares all three fields, with the icons in order, so two cards holding the same icons in
    // different places count as different.
    bool operator==(const ReferenceCard&) const = default;
};

// Picks an index by weight: one draw over the total, then the first entry whose running sum
// reaches it. With weights 90, 9.7 and 0.3, a draw of 95 passes 90 and stops at 99.7, giving index
// 1. The sums are added in float and in list order, because another precision or order could round
// a border differently.
int ReferenceChoice(Random& random, const std::vector<float>& weights) {
    float total = 0;
    for (const float w : weights) total += w;
    const float r = random.RandReal(0, total);
    float running = 0;
    for (std::size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        if (running >= r) return static_cast<int>(i);
    }
    // Reached when no sum is at or above the draw, which rounding or a NaN can cause. The last
    // entry is then taken.
    return static_cast<int>(weights.size()) - 1;
}

// Builds a card with exactly `qtd` copies of `icon`: the copies first, then fillers up to
// totalIcons, then a shuffle. It serves winners and also losers that show a matching icon.
std::vector<int> ReferenceWinnerIcons(Random& random, const CardTuning& t, int icon, int qtd) {
    std::vector<int> list(static_cast<std::size_t>(qtd), icon);
    while (static_cast<int>(list.size()) < t.totalIcons) {
        int filler;
        // The upper bound is exclusive, so with 14 icons the fillers are 0 to 13. A filler equal
        // to `icon` is drawn again, since it would add a copy, and each redraw uses up one more
        // number of the sequence.
        do filler = random.RandInt(0, t.totalIcons);
        while (filler == icon);
        list.push_back(filler);
    }
    std::vector<std::tuple<uint64_t, uint64_t, int>> keyed;
    for (const int entry : list) {
        // The two halves are drawn in separate statements because C++ leaves the order of
        // evaluation of function arguments open. Swapping them would change the order of the cards
        // for a given seed.
        const uint64_t hi = random.NextU64();
        const uint64_t lo = random.NextU64();
        keyed.emplace_back(hi, lo, entry);
    }
    // Sorting by random 128-bit keys is the shuffle. The comparison leaves out the icon, and the
    // stable sort keeps equal keys in list order, so the icon's value cannot influence where it
    // lands.
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) {
        return std::tie(std::get<0>(a), std::get<1>(a)) < std::tie(std::get<0>(b), std::get<1>(b));
    });
    std::vector<int> out;
    for (const auto& k : keyed) out.push_back(std::get<2>(k));
    return out;
}

// Deals one card. How many numbers it takes depends on the branch, so each draw below must stay in
// its place and under its condition, or all later cards of the sequence change.
ReferenceCard ReferenceGenerate(Random& random, const CardTuning& t) {
    ReferenceCard card;
    const int a = random.RandInt(0, t.winRatio + t.loseRatio);
    // The comparison includes winRatio itself. With ratios adding up to 100 and winRatio 20, the
    // draw is 0 to 99 and the values 0 to 20 win: 21 draws, not 20.
    if (static_cast<double>(a) <= static_cast<double>(t.winRatio)) {
        card.winner = true;
        const int kind = ReferenceChoice(random, {t.winnerCardPrizePerc[0], t.winnerCardPrizePerc[1], t.jackpotChance});
        // These starting values are the jackpot card. Kind 2 changes neither of them and makes no
        // further draw before the icons.
        int icon = 14, qtd = 1;
        if (kind == 0) {
            icon = 5 + ReferenceChoice(random, {t.winnerCardLowPrizePerc.begin(), t.winnerCardLowPrizePerc.end()});
            // The draw has 101 values, 0 to 100. Two copies come from 91 to 100, so 10 in 101, and
            // for icon 7 from 96 to 100, so 5 in 101. Icons 8 and 9 take no draw for this at all.
            if (icon == 5 || icon == 6) qtd = random.RandInt(0, 101) >= 91 ? 2 : 1;
            if (icon == 7) qtd = random.RandInt(0, 101) >= 96 ? 2 : 1;
        } else if (kind == 1) {
            icon = 10 + ReferenceChoice(random, {t.winnerCardHighPrizePerc.begin(), t.winnerCardHighPrizePerc.end()});
        }
        card.prize = icon;
        card.icons = ReferenceWinnerIcons(random, t, icon, qtd);
        return card;
    }
    const int kind = ReferenceChoice(random, {t.loserCardPrizePerc.begin(), t.loserCardPrizePerc.end()});
    if (kind == 0) {
        // The bound is a fixed 15 and does not follow totalIcons, so the prize area can show an
        // icon, 14 among them, that no filler can match.
        card.prize = random.RandInt(0, 15);
        for (int i = 0; i < t.totalIcons; ++i) {
            int icon;
            // Each position is drawn until it differs from the prize icon, which guarantees no
            // match. The positions are independent already, so this branch needs no shuffle.
            do icon = random.RandInt(0, t.totalIcons);
            while (icon == card.prize);
            card.icons.push_back(icon);
        }
        return card;
    }
    // Icon 4 is the case for kind 2; the consolation branch replaces it with 1, 2 or 3.
    int icon = 4, qtd;
    if (kind == 1) {
        const int low = ReferenceChoice(random, {t.loserCardLowPrizePerc.begin(), t.loserCardLowPrizePerc.end()});
        if (low == 0) {
            icon = 1;
            const int b = random.RandInt(0, 100);
            // This draw has 100 values, not 101. 0 to 85 give one copy (86 in 100), 86 to 95 two
            // (10 in 100) and 96 to 99 three (4 in 100).
            qtd = b <= 85 ? 1 : b <= 95 ? 2 : 3;
        } else {
            // One draw is made for icon 2 and icon 3 alike, and only the threshold differs: 91 for
            // icon 2, 96 for icon 3.
            const int b = random.RandInt(0, 101);
            icon = low == 1 ? 2 : 3;
            qtd = icon == 2 ? (b >= 91 ? 2 : 1) : (b >= 96 ? 2 : 1);
        }
    } else {
        qtd = random.RandInt(0, 101) >= 96 ? 2 : 1;
    }
    card.prize = icon;
    card.icons = ReferenceWinnerIcons(random, t, icon, qtd);
    return card;
}

// Keeps what the reference also knows. The kind and prizeQtd are left out here and are checked by
// the test of the copies instead.
ReferenceCard AsReference(const CardOutcome& c) {
    return {c.winnerCard, c.generatedPrizeIconId, std::vector<int>(c.Icons().begin(), c.Icons().end())};
}

// Bounds of a share seen over n cards: `sigmas` standard errors either side.
void ExpectShare(double seen, double expected, double n, const char* what, double sigmas = 5) {
    // Standard error of a share. For 0.21 over 300000 cards it is about 0.00074, so five of them
    // allow roughly 0.0037 either side. The tiny constant added below keeps the bound above zero
    // when the expected share is 0 or 1.
    const double se = std::sqrt(expected * (1 - expected) / n);
    EXPECT_NEAR(seen, expected, sigmas * se + 1e-12) << what;
}
}  // namespace

TEST(CardGeneratorTest, DealsTheSameCardsAsThePlainRulesDrawForDraw) {
    CardTuning skewed;  // every branch well visited, odd weights
    skewed.winRatio = 45;
    skewed.loseRatio = 55;
    skewed.winnerCardPrizePerc = {40, 35.5f};
    skewed.jackpotChance = 24.5f;
    skewed.loserCardPrizePerc = {30, 50, 20};
    // With nine icons the fillers are 0 to 8, so prize icons from 9 up need no redraw. That
    // exercises the other side of the filler loop.
    skewed.totalIcons = 9;
    for (const CardTuning& tuning : {CardTuning{}, skewed}) {
        const CardGenerator generator(tuning);
        Random fast(2024), plain(2024);
        for (int i = 0; i < 20000; ++i) {
            const ReferenceCard expected = ReferenceGenerate(plain, tuning);
            ASSERT_EQ(AsReference(generator.Generate(fast)), expected) << "card " << i;
        }
        // Equal cards could still hide a surplus draw after the last one. Comparing the next raw
        // number shows that both generators stand at the same place.
        EXPECT_EQ(fast.NextU64(), plain.NextU64()) << "both used the same number of draws";
    }
}

TEST(CardGeneratorTest, EveryCardHoldsItsIconsAndExactlyItsCopies) {
    const CardGenerator generator{CardTuning{}};
    Random random(7);
    for (int i = 0; i < 50000; ++i) {
        const CardOutcome card = generator.Generate(random);
        ASSERT_EQ(card.iconCount, 14);
        for (const uint8_t icon : card.Icons()) {
            // Icon 14 may appear on a card only as a copy of the prize icon; everywhere else the
            // icons stay below 14.
            if (icon != card.generatedPrizeIconId) {
                ASSERT_LT(icon, 14) << "fillers come from 0..totalIcons-1";
            }
        }
        const int matches = CountMatches(card);
        switch (card.kind) {
        case CardKind::WINNER_LOW_PRIZE:
            ASSERT_TRUE(card.winnerCard);
            ASSERT_GE(card.generatedPrizeIconId, 5);
            ASSERT_LE(card.generatedPrizeIconId, 9);
            ASSERT_LE(card.prizeQtd, card.generatedPrizeIconId <= 7 ? 2 : 1);
            break;
        case CardKind::WINNER_HIGH_PRIZE:
            ASSERT_TRUE(card.winnerCard);
            ASSERT_GE(card.generatedPrizeIconId, 10);
            ASSERT_LE(card.generatedPrizeIconId, 13);
            ASSERT_EQ(card.prizeQtd, 1);
            break;
        case CardKind::WINNER_JACKPOT:
            ASSERT_TRUE(card.winnerCard);
            ASSERT_EQ(card.generatedPrizeIconId, 14);
            ASSERT_EQ(card.prizeQtd, 1);
            break;
        case CardKind::LOSER_NO_MATCH:
            ASSERT_FALSE(card.winnerCard);
            ASSERT_FALSE(card.SetsPrizeQtd());
            break;
        case CardKind::LOSER_CONSOLATION:
            ASSERT_FALSE(card.winnerCard);
            ASSERT_GE(card.generatedPrizeIconId, 1);
            ASSERT_LE(card.generatedPrizeIconId, 3);
            break;
        case CardKind::LOSER_ICON4:
            ASSERT_FALSE(card.winnerCard);
            ASSERT_EQ(card.generatedPrizeIconId, 4);
            break;
        }
        // A card without a match must have none, and for this kind prizeQtd is not consulted, as
        // SetsPrizeQtd() is false. For the others, the copies found must equal the number
        // promised.
        ASSERT_EQ(matches, card.kind == CardKind::LOSER_NO_MATCH ? 0 : card.prizeQtd);
    }
}

TEST(CardGeneratorTest, FrequenciesFollowTheDefaultTuning) {
    const CardGenerator generator{CardTuning{}};
    Random random(99);
    constexpr int N = 300000;
    std::map<CardKind, double> kinds;
    std::map<int, double> prizes, winnerLowCopies2, icon1Copies, loserPrize;
    double winners = 0, noMatch = 0;
    for (int i = 0; i < N; ++i) {
        const CardOutcome c = generator.Generate(random);
        winners += c.winnerCard;
        kinds[c.kind] += 1;
        if (c.winnerCard) prizes[c.generatedPrizeIconId] += 1;
        if (c.kind == CardKind::WINNER_LOW_PRIZE && c.prizeQtd == 2) winnerLowCopies2[c.generatedPrizeIconId] += 1;
        if (c.kind == CardKind::LOSER_CONSOLATION && c.generatedPrizeIconId == 1) icon1Copies[c.prizeQtd] += 1;
        if (c.kind == CardKind::LOSER_NO_MATCH) {
            noMatch += 1;
            loserPrize[c.generatedPrizeIconId] += 1;
        }
    }
    // 21 of the 100 integer draws are winners.
    ExpectShare(winners / N, 0.21, N, "winner share");
    // Shares inside a group are measured against that group's own size. Passing `winners` and not
    // N as the count widens the tolerance to suit the smaller sample.
    ExpectShare(kinds[CardKind::WINNER_LOW_PRIZE] / winners, 90.0 / 100, winners, "low prize among winners");
    ExpectShare(kinds[CardKind::WINNER_HIGH_PRIZE] / winners, 9.7 / 100, winners, "high prize among winners");
    ExpectShare(kinds[CardKind::WINNER_JACKPOT] / winners, 0.3 / 100, winners, "jackpot among winners");
    const double losers = N - winners;
    ExpectShare(noMatch / losers, 0.7, losers, "no match among losers");
    ExpectShare(kinds[CardKind::LOSER_CONSOLATION] / losers, 0.2, losers, "consolation among losers");
    ExpectShare(kinds[CardKind::LOSER_ICON4] / losers, 0.1, losers, "icon 4 among losers");

    const double low = kinds[CardKind::WINNER_LOW_PRIZE];
    const double lowWeights[] = {50, 30, 10, 7, 3};
    for (int i = 0; i < 5; ++i) ExpectShare(prizes[5 + i] / low, lowWeights[i] / 100, low, "low prize icon");
    // Two copies: RandInt(0, 101) >= 91 for icons 5 and 6, >= 96 for 7; never for 8 and 9.
    ExpectShare(winnerLowCopies2[5] / prizes[5], 10.0 / 101, prizes[5], "two copies of icon 5");
    ExpectShare(winnerLowCopies2[7] / prizes[7], 5.0 / 101, prizes[7], "two copies of icon 7");
    EXPECT_EQ(winnerLowCopies2[8] + winnerLowCopies2[9], 0);
    const double icon1 = icon1Copies[1] + icon1Copies[2] + icon1Copies[3];
    ExpectShare(icon1Copies[2] / icon1, 0.10, icon1, "two copies of icon 1");
    ExpectShare(icon1Copies[3] / icon1, 0.04, icon1, "three copies of icon 1");
    // The no-match prize icon is drawn over all fifteen images, 14 included.
    for (int icon = 0; icon < 15; ++icon) ExpectShare(loserPrize[icon] / noMatch, 1.0 / 15, noMatch, "no-match prize icon");
}

TEST(CardGeneratorTest, NoMatchLoserCanShowTheJackpotIconInThePrizeArea) {
    const CardGenerator generator{CardTuning{}};
    Random random(5);
    int seen = 0;
    // About 0.79 * 0.7 / 15, or 3.7 %, of cards qualify, so 20000 tries are plenty. The loop ends
    // at the first one found.
    for (int i = 0; i < 20000 && seen == 0; ++i) {
        const CardOutcome c = generator.Generate(random);
        if (c.kind != CardKind::LOSER_NO_MATCH || c.generatedPrizeIconId != 14) continue;
        ++seen;
        EXPECT_FALSE(c.winnerCard);
        EXPECT_EQ(CountMatches(c), 0);
        EXPECT_FALSE(IsJackpotCard(c)) << "no celebration, no jackpot count";
        EXPECT_EQ(CelebrationLevel(c), 0);
    }
    EXPECT_EQ(seen, 1);
}

TEST(CardGeneratorTest, MatchingIconsLandOnEveryPositionAlike) {
    CardTuning winners;  // only winner cards, so every card is shuffled
    // With loseRatio 0 the draw is 0 to 19, and all of these are at or below winRatio 20.
    winners.loseRatio = 0;
    const CardGenerator generator(winners);
    Random random(11);
    constexpr int N = 140000;
    std::array<double, 14> atPosition{};
    double copies = 0;
    for (int i = 0; i < N; ++i) {
        const CardOutcome c = generator.Generate(random);
        for (int p = 0; p < 14; ++p) {
            // Each copy is counted, so a card with two adds two. The shares below are therefore of
            // copies and not of cards, and every position should hold 1 in 14.
            if (c.generatedIconsId[p] == c.generatedPrizeIconId) {
                atPosition[p] += 1;
                copies += 1;
            }
        }
    }
    for (int p = 0; p < 14; ++p) ExpectShare(atPosition[p] / copies, 1.0 / 14, copies, "position of a copy");
}

TEST(CardGeneratorTest, SameSeedSameCardsOtherSeedOtherCards) {
    const CardGenerator generator{CardTuning{}};
    Random a(123), b(123), c(124);
    int differ = 0;
    for (int i = 0; i < 200; ++i) {
        const ReferenceCard ca = AsReference(generator.Generate(a));
        EXPECT_EQ(ca, AsReference(generator.Generate(b)));
        differ += !(ca == AsReference(generator.Generate(c)));
    }
    // Cards from another seed may coincide now and then, so the bound asks for more than 150 of
    // 200 to differ and not for all.
    EXPECT_GT(differ, 150);
}

TEST(WeightedIndexTest, FirstRunningSumAtOrAboveTheDrawLastWhenNone) {
    // WeightedIndex takes running sums, not weights: 90, then 90 + 9.7, then the total of 100. The
    // nextafter case checks that 90 itself belongs to the first entry and the very next float to
    // the second. NaN compares false with every sum and so ends at the last entry.
    const std::vector<float> sums{90, 99.7f, 100};  // the winner card's low, high, jackpot
    struct Case {
        float draw;
        int index;
    } cases[] = {{0, 0},     {45, 0},     {90, 0},       {std::nextafter(90.0f, 100.0f), 1},
                 {99.7f, 1}, {99.9f, 2},  {100, 2},      {100.5f, 2},
                 {std::numeric_limits<float>::quiet_NaN(), 2}};
    for (const Case& c : cases) EXPECT_EQ(WeightedIndex(sums, c.draw), c.index) << "draw " << c.draw;
    const std::vector<float> zeros{0, 0, 0};
    EXPECT_EQ(WeightedIndex(zeros, 0), 0) << "all weights zero: the draw is 0 and takes the first entry";
    // These sums stand for the weights 0, 5, 0 and 5. A draw of 5 is caught by index 1 first, and
    // anything above it passes index 2 as well, which leaves index 2 out of reach.
    const std::vector<float> gap{0, 5, 5, 10};  // a zero weight in the middle is never chosen inside the range
    EXPECT_EQ(WeightedIndex(gap, 5), 1);
    EXPECT_EQ(WeightedIndex(gap, 5.5f), 3);
}

TEST(CardGeneratorTest, AllZeroWeightsTakeTheFirstEntry) {
    CardTuning t;
    // With every weight at zero the total is 0 and so is the draw, and the first running sum, 0,
    // already reaches it. That happens twice here: the kind becomes a low prize and the icon 5 + 0
    // = 5.
    t.loseRatio = 0;  // winners only
    t.winnerCardPrizePerc = {0, 0};
    t.jackpotChance = 0;
    t.winnerCardLowPrizePerc = {0, 0, 0, 0, 0};
    const CardGenerator generator(t);
    Random random(3);
    for (int i = 0; i < 2000; ++i) {
        const CardOutcome c = generator.Generate(random);
        ASSERT_EQ(c.kind, CardKind::WINNER_LOW_PRIZE);
        ASSERT_TRUE(c.generatedPrizeIconId == 5);
    }
}

TEST(CardGeneratorTest, EqualRatiosStillGiveOneMoreWinnerDraw) {
    CardTuning t;
    t.winRatio = 0;
    t.loseRatio = 1;  // RandInt(0, 1) is always 0, and 0 <= winRatio
    const CardGenerator generator(t);
    Random random(1);
    for (int i = 0; i < 100; ++i) ASSERT_TRUE(generator.Generate(random).winnerCard);
}

TEST(CardTuningTest, ProblemNamesWhatCannotBePlayed) {
    struct Case {
        const char* name;
        // The lambdas capture nothing, so they convert to plain function pointers. Each one alters
        // a fresh default tuning, which leaves its own change as the sole cause of a problem.
        void (*change)(CardTuning&);
        const char* fragment;  // empty: usable
    } cases[] = {
        {"defaults", [](CardTuning&) {}, ""},
        {"no draws", [](CardTuning& t) { t.winRatio = t.loseRatio = 0; }, "at least 1"},
        {"negative ratio", [](CardTuning& t) { t.loseRatio = -1; }, ">= 0"},
        {"ratio overflow", [](CardTuning& t) { t.winRatio = t.loseRatio = std::numeric_limits<int>::max(); }, "32-bit"},
        {"negative weight", [](CardTuning& t) { t.loserCardLowPrizePerc[1] = -1; }, "loserCardLowPrizePerc[1]"},
        {"NaN weight", [](CardTuning& t) { t.jackpotChance = std::nanf(""); }, "jackpotChance"},
        {"weights overflow", [](CardTuning& t) { t.winnerCardHighPrizePerc = {3e38f, 3e38f, 0, 0}; }, "float range"},
        {"negative multiplier", [](CardTuning& t) { t.prizeWinMultiplier[7] = -2; }, "prizeWinMultiplier[7]"},
        {"card too small", [](CardTuning& t) { t.totalIcons = 2; }, "totalIcons"},
        {"card too large", [](CardTuning& t) { t.totalIcons = 16; }, "totalIcons"},
        {"all-zero weights", [](CardTuning& t) { t.loserCardPrizePerc = {0, 0, 0}; }, ""},
    };
    for (const Case& c : cases) {
        CardTuning t;
        c.change(t);
        const std::string problem = t.Problem();
        // The empty fragment needs its own branch: find("") succeeds in any string, so a tuning
        // wrongly reported as unusable would otherwise pass.
        if (std::string(c.fragment).empty())
            EXPECT_EQ(problem, "") << c.name;
        else
            EXPECT_NE(problem.find(c.fragment), std::string::npos) << c.name << ": " << problem;
    }
}

TEST(CardGeneratorTest, UnusableTuningIsLoggedAndTheDefaultsPlay) {
    // Has to exist before the generator, which logs the problem while it is being constructed.
    LogCapture log;
    CardTuning broken;
    broken.totalIcons = 1;  // the filler redraw could never end
    broken.winRatio = 77;
    const CardGenerator generator(broken);
    EXPECT_TRUE(log.Contains("unusable card tuning"));
    EXPECT_EQ(generator.Tuning().totalIcons, 14);
    // 77 would be a usable ratio on its own. It goes back to 20 because the whole tuning is
    // replaced, not just the field at fault.
    EXPECT_EQ(generator.Tuning().winRatio, 20);
    Random random(1);
    EXPECT_EQ(generator.Generate(random).iconCount, 14);
}
