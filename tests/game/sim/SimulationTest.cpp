/*
 * Checks the card simulation against figures computed from the same tuning. ExactFigures is first
 * compared with results worked by hand, and SimulateCards is then held to ExactFigures within its
 * standard errors, so an error in the hand-checked part would spread to the later tests. Sessions
 * add a balance that pays for the cards and a bet that steps down when the balance runs short. The
 * last tests load the shipped configuration into a DAO, pick a table from it, and expect broken
 * input to be refused with a message. Seeds are fixed, so the random tests give the same result on
 * each run.
 */
#include "game/sim/Simulation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

namespace {
// Leaves the tuning at the defaults of SimTable, which the hand-worked figures below rely on. The
// bet is set separately from the list and has to match the chosen stage, here the first.
SimTable DefaultTable() {
    SimTable t;
    t.bets = {10000, 20000, 30000, 40000, 50000};
    t.bet = t.bets[0];
    return t;
}

// A second table with very different weights, so that agreement between the simulation and the
// exact figures does not rest on the default numbers.
SimTable SkewedTable() {
    SimTable t;
    t.bets = {3000, 6000, 9000, 12000, 15000};
    t.bet = t.bets[0];
    t.expMultiplier = 1.5f;
    t.tuning.winRatio = 45;
    t.tuning.loseRatio = 55;
    t.tuning.winnerCardPrizePerc = {40, 35.5f};
    t.tuning.jackpotChance = 24.5f;
    t.tuning.loserCardPrizePerc = {30, 50, 20};
    // The zero weight is a branch that cannot be drawn. CardLeaves must leave it out, because the
    // leaf test demands a probability above 0.
    t.tuning.loserCardLowPrizePerc = {10, 0, 90};
    t.tuning.prizeWinMultiplier[4] = 0.9f;  // two copies of icon 4 pay 1.8 bets: a win; one pays less than the bet
    t.tuning.totalIcons = 9;
    return t;
}

// Each figure of a run within `sigmas` standard errors of the exact one.
void ExpectAgreement(const SimFigures& sim, const SimFigures& exact, double sigmas = 5) {
    const double n = static_cast<double>(sim.cards);
    // The standard error of a share p over n cards is sqrt(p(1 - p) / n). For a hit rate of 0.447
    // over 400000 cards that is about 0.00079, so five of them allow a gap of about 0.0039. The
    // added 1e-12 leaves room for rounding when p is 0 or 1 and the error is zero.
    auto share = [&](double seen, double expected, const char* what) {
        EXPECT_NEAR(seen, expected, sigmas * std::sqrt(expected * (1 - expected) / n) + 1e-12) << what;
    };
    EXPECT_NEAR(sim.rtp, exact.rtp, sigmas * exact.rtpSdPerCard / std::sqrt(n)) << "rtp";
    share(sim.hitRate, exact.hitRate, "hit rate");
    share(sim.winRate, exact.winRate, "win rate");
    share(sim.jackpotRate, exact.jackpotRate, "jackpot rate");
    share(sim.celebrationRate, exact.celebrationRate, "celebration rate");
    for (int i = 0; i < CARD_ICON_IMAGES; ++i) share(sim.prizeRate[i], exact.prizeRate[i], "prize icon rate");
    // Experience and bets do not depend on what is drawn, so these totals must match without a
    // statistical margin.
    EXPECT_DOUBLE_EQ(sim.expTotal, exact.expTotal);
    EXPECT_DOUBLE_EQ(sim.betTotal, exact.betTotal);
    // The spread is itself an estimate from the sample, so it gets a plain margin of 10 %.
    EXPECT_NEAR(sim.rtpSdPerCard, exact.rtpSdPerCard, 0.1 * exact.rtpSdPerCard);
}
}  // namespace

TEST(SimulationTest, ExactFiguresOfTheDefaultTuningMatchTheRulesWorkedByHand) {
    const SimFigures f = ExactFigures(DefaultTable(), 1000);
    // Every card but the no-match loser pays something: 1 - 0.79 x 0.7.
    EXPECT_NEAR(f.hitRate, 0.447, 1e-9);
    // Winners always pay at least 1.5 bets; of the losers only two copies of
    // icon 4 (2 bets) or of icon 3 (1.5 bets) pay more than the bet. Two copies
    // of icon 2 pay the bet back exactly, which is no win.
    EXPECT_NEAR(f.winRate, 0.21 + 0.79 * 0.1 * 5 / 101 + 0.79 * 0.2 * 0.1 * 5 / 101, 1e-9);
    // Icons 11-13 take 40 % of the high prizes; the weights are summed in float,
    // so the shares differ from the decimal ones in the seventh digit.
    EXPECT_NEAR(f.jackpotRate, 0.21 * 0.003, 1e-8);
    // A jackpot counts as a celebration too, so its share is added to that of icons 11-13: 0.21 x
    // (0.0388 + 0.003) = 0.008778.
    EXPECT_NEAR(f.celebrationRate, 0.21 * (0.097 * 0.4 + 0.003), 1e-8);
    EXPECT_DOUBLE_EQ(f.expTotal, 10 * 1000.0);
    // The player gets back about 67.7 % of what is bet over time.
    EXPECT_NEAR(f.rtp, 0.676604, 1e-6);
    EXPECT_DOUBLE_EQ(f.paidTotal, f.rtp * f.betTotal);
}

// The leaves are the possible ends of a card's draw. A sum other than 1 would mean a branch was
// lost or counted twice, and the exact figures built on them would be off.
TEST(SimulationTest, LeavesOfTheDrawTreeAddUpToOne) {
    for (const SimTable& t : {DefaultTable(), SkewedTable()}) {
        double total = 0;
        for (const CardLeaf& leaf : CardLeaves(t.tuning)) {
            EXPECT_GT(leaf.probability, 0);
            total += leaf.probability;
        }
        EXPECT_NEAR(total, 1.0, 1e-12);
    }
}

TEST(SimulationTest, SimulatedAndExactFiguresAgreeWithinTheirStandardErrors) {
    for (const SimTable& t : {DefaultTable(), SkewedTable()}) {
        const SimFigures sim = SimulateCards(t, 400000, 77, 4);
        EXPECT_EQ(sim.cards, 400000u);
        // The exact figures are asked for the same number of cards because the bet and experience
        // totals are compared as well as the rates.
        ExpectAgreement(sim, ExactFigures(t, sim.cards));
    }
}

// 150001 cards do not divide evenly by three threads (3 x 50000 leaves one over), so a lost or
// repeated remainder would show. The figures are compared for exact equality, so even the order of
// the floating-point sums must not depend on the threads.
TEST(SimulationTest, ASeedGivesTheSameFiguresForAnyThreadCount) {
    const SimTable t = DefaultTable();
    const SimFigures one = SimulateCards(t, 150001, 5, 1);
    const SimFigures three = SimulateCards(t, 150001, 5, 3);
    EXPECT_EQ(one.cards, 150001u);
    EXPECT_EQ(one.paidTotal, three.paidTotal);
    EXPECT_EQ(one.hitRate, three.hitRate);
    EXPECT_EQ(one.jackpotRate, three.jackpotRate);
    EXPECT_EQ(one.rtpSdPerCard, three.rtpSdPerCard);
    // Another seed must change the result; otherwise the equalities above would also hold for a
    // simulation that ignores its seed.
    EXPECT_NE(SimulateCards(t, 150001, 6, 3).paidTotal, one.paidTotal);
}

TEST(SimulationTest, SessionsStopWhenTheBetCanNoLongerBePaid) {
    const SimTable t = DefaultTable();
    // 9999 is one coin short of the lowest bet, so there is nothing to step down to. The sessions
    // end before their first card and the balance stays untouched.
    const SessionResult poor = SimulateSessions(t, 50, 10, 9999, 1, 2);
    EXPECT_EQ(poor.brokeSessions, 50u);
    for (const double b : poor.balances) EXPECT_EQ(b, 9999);

    // A balance equal to the bet is affordable: one card is played.
    const SessionResult exact = SimulateSessions(t, 200, 1, 10000, 1, 2);
    // Going broke means stopping before the asked number of cards. A session that spends its last
    // coin on its final card has finished normally.
    EXPECT_EQ(exact.brokeSessions, 0u);

    // Fifty cards cost at most 500000, so this balance cannot run out and no session is cut short,
    // which would shift the mean.
    const SessionResult rich = SimulateSessions(t, 4000, 50, 1e12, 9, 3);
    EXPECT_EQ(rich.brokeSessions, 0u);
    double mean = 0;
    for (const double b : rich.balances) mean += b / 4000;
    const SimFigures f = ExactFigures(t, 50 * 4000);
    // The expected loss is 50 x 10000 x (1 - 0.676604), about 161698 coins a session.
    const double expected = 1e12 + 50 * t.bet * (f.rtp - 1);
    // The spread of a session's sum grows with the square root of its 50 cards, and averaging 4000
    // sessions divides it by the square root of 4000.
    EXPECT_NEAR(mean, expected, 5 * t.bet * f.rtpSdPerCard * std::sqrt(50.0 / 4000));
    EXPECT_EQ(SimulateSessions(t, 4000, 50, 1e12, 9, 1).balances, rich.balances) << "thread count does not matter";
}

TEST(SimulationTest, SessionsStepTheBetDownBeforeGivingUp) {
    SimTable t = DefaultTable();
    // The stage and the bet are set together: the stage says where in the list the stepping down
    // starts.
    t.stage = 4;  // 50000
    t.bet = t.bets[4];
    t.tuning.winRatio = 0;
    t.tuning.loseRatio = 1000000000;  // one winner draw in a billion
    t.tuning.loserCardPrizePerc = {1, 0, 0};  // every loser pays nothing
    // 120000 -> 70000 -> 20000 at 50000; then the bet steps down to 20000 -> 0.
    const SessionResult three = SimulateSessions(t, 20, 3, 120000, 4, 2);
    EXPECT_EQ(three.brokeSessions, 0u);
    for (const double b : three.balances) EXPECT_EQ(b, 0);
    // The same three cards empty the balance, and the fourth cannot be paid even at 10000, so now
    // all 20 sessions count as broke.
    const SessionResult ten = SimulateSessions(t, 20, 10, 120000, 4, 2);
    EXPECT_EQ(ten.brokeSessions, 20u);
    for (const double b : ten.balances) EXPECT_EQ(b, 0);
}

// A game can be given by index or by name and a tier by number or by name: Lucky7 is game 4,
// TreasureHunt is game 9, and tier 2 is high.
TEST(SimConfigTest, TheShippedConfigurationBuildsTheCatalogueAndItsBets) {
    DAO dao;
    std::string error;
    ASSERT_TRUE(LoadSimConfig(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json", dao, error)) << error;
    ASSERT_EQ(dao.cards.size(), 10u);
    struct Case {
        std::string game, tier;
        int stage;
        int index;
        double bet;
    } cases[] = {{"0", "low", 0, 0, 10000},        {"1", "medium", 4, 1, 600000}, {"Lucky7", "2", 2, 4, 4200000},
                 {"TreasureHunt", "0", 4, 9, 140000}, {"9", "high", 0, 9, 1900000}};
    for (const Case& c : cases) {
        const auto table = PickSimTable(dao, c.game, c.tier, c.stage, error);
        ASSERT_TRUE(table) << error;
        EXPECT_EQ(table->game, c.index);
        EXPECT_DOUBLE_EQ(table->bet, c.bet) << c.game << " " << c.tier << " " << c.stage;
        EXPECT_EQ(table->tuning.Problem(), "");
    }
    // These lie just outside what is accepted: ten games end at index 9 and five stages run from 0
    // to 4, so 10, 5 and -1 must be refused, as must names that are not known.
    for (const auto& [game, tier, stage] : {std::tuple<std::string, std::string, int>{"10", "0", 0},
                                            {"Nowhere", "0", 0}, {"0", "huge", 0}, {"0", "0", 5}, {"0", "0", -1}}) {
        EXPECT_FALSE(PickSimTable(dao, game, tier, stage, error)) << game << " " << tier << " " << stage;
        EXPECT_FALSE(error.empty());
    }
}

// Each case damages a fresh copy of the shipped document in one place, so the key named in the
// message can be traced to that change. Nested keys are named with a slash, as in chance/win.
TEST(SimConfigTest, AMissingOrBrokenDocumentIsRefusedWithTheKeyNamed) {
    const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "sim-config";
    std::filesystem::create_directories(dir);
    std::ifstream in(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json");
    const nlohmann::json shipped = nlohmann::json::parse(in);
    struct Case {
        const char* name;
        void (*change)(nlohmann::json&);
        const char* fragment;
    } cases[] = {
        {"no chance", [](nlohmann::json& d) { d.erase("chance"); }, "chance"},
        {"short list", [](nlohmann::json& d) { d["chance-win-lowprize"].erase("4"); }, "chance-win-lowprize/4"},
        {"text ratio", [](nlohmann::json& d) { d["chance"]["win"] = "lots"; }, "chance/win"},
        {"fractional ratio", [](nlohmann::json& d) { d["chance"]["lose"] = 2.5; }, "chance/lose"},
        {"per-game list too short", [](nlohmann::json& d) { d["lv_hard_bet_unlock"].erase("9"); }, "lv_hard_bet_unlock"},
    };
    for (const Case& c : cases) {
        nlohmann::json doc = shipped;
        c.change(doc);
        const std::string path = (dir / "game-variables.json").string();
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadSimConfig opens it.
        std::ofstream(path) << doc.dump();
        DAO dao;
        std::string error;
        EXPECT_FALSE(LoadSimConfig(path, dao, error)) << c.name;
        EXPECT_NE(error.find(c.fragment), std::string::npos) << c.name << ": " << error;
    }
    DAO dao;
    std::string error;
    EXPECT_FALSE(LoadSimConfig((dir / "absent.json").string(), dao, error));
    EXPECT_NE(error.find("absent.json"), std::string::npos) << error;
    std::ofstream((dir / "broken.json").string()) << "{\"chance\": ";
    EXPECT_FALSE(LoadSimConfig((dir / "broken.json").string(), dao, error));
    // Opens 100000 arrays and closes none. The message must speak of the depth, which shows that
    // the limit stopped the parser long before the end of the text.
    std::ofstream((dir / "deep.json").string()) << "{\"chance\": " << std::string(100000, '[');
    EXPECT_FALSE(LoadSimConfig((dir / "deep.json").string(), dao, error));
    EXPECT_NE(error.find("deep.json: not valid JSON: nested deeper than 128 levels"), std::string::npos) << error;
}

TEST(SimConfigTest, TuningThatCannotBePlayedIsRefused) {
    DAO dao;
    std::string error;
    ASSERT_TRUE(LoadSimConfig(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json", dao, error));
    // The ratios are changed after a successful load, so it is PickSimTable that has to notice
    // them. With both at zero there is no weight to draw a winner or a loser from.
    dao.winRatio = 0;
    dao.loseRatio = 0;
    EXPECT_FALSE(PickSimTable(dao, "0", "0", 0, error));
    EXPECT_NE(error.find("winRatio"), std::string::npos) << error;
}
