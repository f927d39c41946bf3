// The exact odds of a card: how its figures relate, and how they are written.
#include "game/play/CardOdds.h"

#include <gtest/gtest.h>

#include "engine/core/NumberText.h"

// Computes the exact odds of a tuned card and checks that the rates agree with one another, then
// checks how single probabilities are written as text. The first test compares sums and needs no
// random draws, hence its tolerance of 1e-12.
TEST(CardOdds, EveryCardIsOneOfTheOutcomesTheOddsPageLists) {
    CardTuning tuning;
    tuning.winnerCardHighPrizePerc = {60, 30, 8, 0};   // icon 13 never comes
    const CardOdds odds = ExactCardOdds(tuning, 30000);
    double prizes = 0;
    for (const double p : odds.prizeRate) prizes += p;
    EXPECT_NEAR(odds.noPrizeRate + prizes, 1, 1e-12);
    EXPECT_NEAR(odds.consolationRate, odds.prizeRate[1] + odds.prizeRate[2] + odds.prizeRate[3] + odds.prizeRate[4], 1e-12);
    // Icon 13 is a celebrated prize too, but its weight is 0 in this tuning, so leaving it out of
    // the sum changes nothing.
    EXPECT_NEAR(odds.celebrationRate, odds.prizeRate[11] + odds.prizeRate[12] + odds.prizeRate[14], 1e-12);
    EXPECT_EQ(odds.prizeRate[13], 0);
    EXPECT_EQ(odds.prizeRate[0], 0) << "icon 0 only fills";
    EXPECT_DOUBLE_EQ(odds.jackpotRate, odds.prizeRate[JACKPOT_ICON]);
    EXPECT_EQ(ExactCardOdds(tuning, 60000).rtp, odds.rtp) << "the bet scales pay, not odds";
}

TEST(CardOdds, ChancesAreWrittenAsOneInNAndAsAPercentage) {
    struct Row {
        double p;
        const char* oneIn;
        const char* percent;
    } rows[] = {
        {1, "1.0", "100.0%"},
        {0.553, "1.8", "55.3%"},
        {0.0790, "13", "7.90%"},
        {0.1006, "9.9", "10.1%"},
        {0.1004, "10", "10.0%"},             // 9.96 rounds to a whole 10, written as one
        {0.00063, "1,587", "0.063%"},
        {0.0000213, "46,948", "0.0021%"},
        {0, "", "0%"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(OneInText(r.p), r.oneIn) << r.p;
        EXPECT_EQ(PercentText(r.p), r.percent) << r.p;
    }
    // The culture is static state that outlives this test, so the invariant one is set again at
    // the end; otherwise later tests would read and write numbers with comma and point swapped.
    NumberCulture::SetDevice(NumberCulture::PortugueseBrazil());
    EXPECT_EQ(OneInText(0.00063), "1.587");
    EXPECT_EQ(PercentText(0.0790), "7,90%");
    NumberCulture::SetDevice(NumberCulture::Invariant());
}
