/*
 * Checks the arithmetic that turns a dealt card and a bet into price texts, a payout, a
 * celebration amount and experience. Most cases are tables run against the default CardTuning, on
 * cards built by hand so that the prize icon and its copies are fixed; one test takes its card
 * from the generator. Two precisions are kept apart: texts and celebration amounts round halves to
 * the even neighbour, while the settled payout stays unrounded. The tests share no state and can
 * run in any order.
 */
#include "game/play/Payout.h"

#include <gtest/gtest.h>

#include "engine/time/Random.h"

namespace {
// A card with `copies` of `prize` among fillers that never match it.
CardOutcome Card(bool winner, int prize, int copies, int filler = 0) {
    CardOutcome c;
    c.winnerCard = winner;
    c.generatedPrizeIconId = prize;
    c.prizeQtd = copies;
    c.iconCount = 14;
    // The first places hold the prize and the rest the filler: Card(true, 5, 2) gives two 5s and
    // twelve 0s. The filler must differ from the prize, or the icons would show more copies than
    // prizeQtd says.
    for (int i = 0; i < 14; ++i) c.generatedIconsId[i] = static_cast<uint8_t>(i < copies ? prize : filler);
    return c;
}
}  // namespace

TEST(PayoutTest, RoundsHalvesToTheEvenNeighbour) {
    // Besides exact halves on both sides of zero, the table has values just off a half, which must
    // go to the nearer number, and 1e17, which lies beyond the range where a double has fractions
    // and must come back unchanged. For -0.5 a result of -0 passes as well, since it compares
    // equal to 0.
    struct Case {
        double value, rounded;
    } cases[] = {{0.5, 0},       {1.5, 2},          {2.5, 2},   {3.5, 4},       {2500.5, 2500},
                 {2501.5, 2502}, {1.4999999, 1},   {1.5000001, 2}, {-0.5, 0}, {-1.5, -2},
                 {-2.5, -2},     {7.0, 7},         {1e17, 1e17}};
    for (const Case& c : cases) EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

TEST(PayoutTest, ValueTextIsTheRoundedPayOfOneCopyInPlainDigits) {
    // These multipliers are exact in a float, so the halves are true ties and not products of a
    // conversion.
    struct Case {
        double bet;
        float multiplier;
        const char* text;
    } cases[] = {
        {10000, 0.25f, "2500"},      {2, 0.25f, "0"},          // 0.5 goes down to 0
        {6, 0.25f, "2"},             {10, 0.25f, "2"},         // 1.5 up, 2.5 down
        {14, 0.25f, "4"},                                      // 3.5 up
        {1234567, 1.5f, "1851850"},                            // 1851850.5: even neighbour, no grouping
        {9500000, 20, "190000000"},  {5000000, 0, "0"},        // no K/M form, no "-0"
        {2, 0.75f, "2"},                                       // 1.5
    };
    for (const Case& c : cases) EXPECT_EQ(ValueText(c.bet, c.multiplier), c.text) << c.bet << " x " << c.multiplier;
}

TEST(PayoutTest, ABetChangeRepricesEveryIconOfTheDealtCard) {
    const CardTuning tuning;
    const CardGenerator generator(tuning);
    Random random(8);
    const CardOutcome card = generator.Generate(random);
    const CardOutcome before = card;
    // The bet goes up and then down again, so each pricing must depend on the bet given and not on
    // the one before.
    for (const double bet : {10000.0, 30000.0, 12000.0}) {
        const CardValueTexts texts = PriceCard(card, bet, tuning);
        ASSERT_EQ(texts.icons.size(), 14u);
        EXPECT_EQ(texts.prize, ValueText(bet, tuning.prizeWinMultiplier[card.generatedPrizeIconId]));
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(texts.icons[i], ValueText(bet, tuning.prizeWinMultiplier[card.generatedIconsId[i]])) << i;
    }
    EXPECT_EQ(card.generatedIconsId, before.generatedIconsId) << "only the texts change";
    // A worked case: icon 5 (1.5x) reads 15000 at a bet of 10000 and 45000 at 30000.
    const CardOutcome five = Card(true, 5, 1);
    EXPECT_EQ(PriceCard(five, 10000, tuning).prize, "15000");
    EXPECT_EQ(PriceCard(five, 30000, tuning).prize, "45000");
}

TEST(PayoutTest, EachMatchPaysTheBetTimesItsMultiplierUnrounded) {
    const CardTuning tuning;
    struct Case {
        const char* name;
        CardOutcome card;
        double bet, payout;
        // A hit is at least one matching copy, a win is a payout above the bet. Icon 4 once pays
        // exactly 10000 on 10000, so it is a hit but no win; three copies of icon 1 pay 7500.75 on
        // 10001, again only a hit.
        bool hit, win, jackpot;
        // The expected level: 1 to 4 for icons 11 to 14 on a winning card, 0 for no celebration.
        int celebration;
    } cases[] = {
        {"no match", Card(false, 9, 0, 3), 10000, 0, false, false, false, 0},
        {"icon 4, one copy: the bet back, no win", Card(false, 4, 1), 10000, 10000, true, false, false, 0},
        {"icon 4, two copies: a win", Card(false, 4, 2), 10000, 20000, true, true, false, 0},
        {"icon 1, three copies at an odd bet", Card(false, 1, 3), 10001, 3 * 2500.25, true, false, false, 0},
        {"icon 5, two copies", Card(true, 5, 2), 10000, 30000, true, true, false, 0},
        {"icon 10 has no celebration", Card(true, 10, 1), 10000, 50000, true, true, false, 0},
        {"icon 11 on a winner", Card(true, 11, 1), 10000, 70000, true, true, false, 1},
        {"icon 12 on a winner", Card(true, 12, 1), 10000, 100000, true, true, false, 2},
        {"icon 13 on a winner", Card(true, 13, 1), 10000, 150000, true, true, false, 3},
        {"jackpot", Card(true, 14, 1), 10000, 200000, true, true, true, 4},
        {"icon 13 on a no-match loser", Card(false, 13, 0), 10000, 0, false, false, false, 0},
        {"icon 14 on a no-match loser", Card(false, 14, 0), 10000, 0, false, false, false, 0},
    };
    for (const Case& c : cases) {
        const CardSettlement s = SettleCard(c.card, c.bet, tuning, 1.0f);
        EXPECT_EQ(s.matches, c.card.prizeQtd) << c.name;
        EXPECT_DOUBLE_EQ(s.payout, c.payout) << c.name;
        EXPECT_EQ(s.hit, c.hit) << c.name;
        EXPECT_EQ(s.win, c.win) << c.name;
        EXPECT_EQ(s.jackpot, c.jackpot) << c.name;
        EXPECT_EQ(s.celebrationLevel, c.celebration) << c.name;
        // The check made from the card alone must agree with the settlement, including for losers
        // that carry icon 13 or 14 with no copy showing.
        EXPECT_EQ(IsCelebrationCard(c.card), c.celebration > 0) << c.name;
    }
}

TEST(PayoutTest, TheCelebrationCountsUpToOneCopyRoundedHalfToEven) {
    const CardTuning tuning;
    EXPECT_EQ(CelebrationAmount(Card(true, 14, 1), 10001, tuning), 200020);
    // 10000.5 x 7 is a tie above an odd number, so it goes up; the 2.5 below sits above an even
    // one and goes down.
    EXPECT_EQ(CelebrationAmount(Card(true, 11, 1), 10000.5, tuning), 70004);  // 70003.5
    EXPECT_EQ(CelebrationAmount(Card(true, 13, 1), 0.1, tuning), 2);          // 1.5000000000000002 (0.1 is not exact)
    EXPECT_EQ(CelebrationAmount(Card(true, 12, 1), 0.25, tuning), 2);         // 2.5
}

TEST(PayoutTest, CardExpTakesTheFloorOfBetOverOneThousand) {
    struct Case {
        double bet, exp;
    } cases[] = {{999, 0}, {1000, 1}, {2500, 2}, {1999.999, 1}, {10000, 10}, {9500000, 9500}, {0, 0}, {-1, -1}};
    for (const Case& c : cases) EXPECT_EQ(CardExp(c.bet), c.exp) << c.bet;  // floor, not truncation: -1 gives -1
    // The floor comes before the multiplier: 2500 gives 2, and 2 x 1.5 is 3, not 3.75.
    EXPECT_EQ(CardExperience(2500, 1.5f), 3.0);
    EXPECT_EQ(CardExperience(2999, 0.5f), 1.0);
    EXPECT_EQ(SettleCard(Card(false, 9, 0, 3), 25000, CardTuning{}, 2.0f).exp, 50.0) << "a losing card earns too";
}
