// The odds page of the prize table: its figures are the simulator's exact
// figures (scratch-sim --exact) for the configuration the game loaded, the
// shipped one or a changed one, for the game, tier and bet in play; they are
// worked out once per configuration and tier; the texts show them. (Both
// languages on screen: tests/game/screens/OddsPageShotTest.cpp.)
#include <gtest/gtest.h>

#include "engine/widgets/Text.h"
#include "game/play/CardInfoPopUp.h"
#include "game/play/GameController.h"
#include "game/play/OddsPage.h"
#include "game/sim/SimConfig.h"
#include "game/sim/Simulation.h"
#include "tests/game/play/GameScreenFixture.h"
#include "tests/support/ChangedGameVariables.h"

namespace {
constexpr const char* ODDS = "PopUps/CardInfoPopUp/Panel/Odds";

std::string DefaultConfig() { return std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json"; }

// What scratch-sim --exact --config FILE --game G --tier T --stage S works out.
SimFigures SimExact(const std::string& config, int game, int tier, int stage) {
    DAO dao;
    std::string error;
    EXPECT_TRUE(LoadSimConfig(config, dao, error)) << error;
    const auto table = PickSimTable(dao, std::to_string(game), std::to_string(tier), stage, error);
    EXPECT_TRUE(table) << error;
    return table ? ExactFigures(*table, 1000000) : SimFigures{};
}

std::string TextAt(GameScreen& g, const std::string& path) { return g.At(path).GetComponent<Text>()->GetText(); }

OddsPage& OpenOdds(GameScreen& g) {
    g.Press("Top/BtnInfo");
    g.Advance(0.4);
    g.Press("PopUps/CardInfoPopUp/Panel/Tabs/BtnOdds");
    g.Frames(1);
    return *g.At(ODDS).GetComponent<OddsPage>();
}

// The page shows exactly the simulator's figures, in figures and in text.
void ExpectPageShows(const OddsPage& page, const SimFigures& f) {
    const CardOdds& shown = page.Shown();
    EXPECT_EQ(shown.bet, f.bet);
    EXPECT_EQ(shown.rtp, f.rtp);
    EXPECT_EQ(shown.winRate, f.winRate);
    EXPECT_EQ(shown.hitRate, f.hitRate);
    EXPECT_EQ(shown.jackpotRate, f.jackpotRate);
    EXPECT_EQ(shown.celebrationRate, f.celebrationRate);
    EXPECT_EQ(shown.prizeRate, f.prizeRate);
    EXPECT_NEAR(shown.noPrizeRate, 1 - f.hitRate, 1e-12);
    double consolation = 0;
    for (int icon = 1; icon <= 4; ++icon) consolation += f.prizeRate[size_t(icon)];
    EXPECT_NEAR(shown.consolationRate, consolation, 1e-12);

    for (int i = 0; i < OddsPage::ROWS; ++i) {
        SCOPED_TRACE(i);
        const OddsPage::Row& r = page.rows[size_t(i)];
        const double p = f.prizeRate[size_t(OddsPage::FIRST_ICON + i)];
        EXPECT_EQ(r.percent->GetText(), PercentText(p));
        EXPECT_EQ(r.oneIn->GetText(), p > 0 ? "1 in " + OneInText(p) : "-");
    }
    const double outcomes[] = {1 - f.hitRate, consolation, f.celebrationRate, f.jackpotRate, f.winRate, f.rtp};
    for (int i = 0; i < OddsPage::OUTCOMES; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.outcomes[size_t(i)].percent->GetText(), PercentText(outcomes[i]));
    }
}
}  // namespace

TEST(OddsPage, ShowsTheSimulatorsExactFiguresForTheLoadedConfigurationGameTierAndBet) {
    const std::string changed = WriteChangedGameVariables(testing::TempDir());
    ASSERT_FALSE(changed.empty());
    struct Case {
        std::string config;
        int game, tier;
    } cases[] = {{DefaultConfig(), 0, 0}, {DefaultConfig(), 4, 2}, {changed, 0, 0}, {changed, 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config + " game " + std::to_string(c.game) + " tier " + std::to_string(c.tier));
        GameScreen g({.coins = 1e9, .game = c.game, .betId = c.tier, .config = c.config});
        OddsPage& page = OpenOdds(g);
        ASSERT_TRUE(g.At(ODDS).IsActiveInHierarchy());
        EXPECT_FALSE(g.At("PopUps/CardInfoPopUp/Rows").IsActiveSelf()) << "one page at a time";
        ExpectPageShows(page, SimExact(c.config, c.game, c.tier, 0));

        // A higher bet: the same tier's figures, kept from the first showing.
        g.Controller().ChangeBet("Add");
        g.Frames(1);
        ExpectPageShows(page, SimExact(c.config, c.game, c.tier, 1));
        EXPECT_EQ(page.Computations(), 1);
    }
    // The changed prize table changes the screen: other chances, and a prize that never comes.
    const SimFigures shipped = SimExact(DefaultConfig(), 0, 0, 0), other = SimExact(changed, 0, 0, 0);
    EXPECT_NE(shipped.rtp, other.rtp);
    EXPECT_NE(shipped.jackpotRate, other.jackpotRate);
    EXPECT_EQ(other.prizeRate[13], 0);
}

TEST(OddsPage, TextsShowThePrizeAtTheBetAndTheTabsSwitchPages) {
    GameScreen g;   // FrozenMountain, low tier, bet 10,000
    OddsPage& page = OpenOdds(g);
    const OddsPage::Row& jackpot = page.rows[size_t(JACKPOT_ICON - OddsPage::FIRST_ICON)];
    EXPECT_EQ(jackpot.pays->GetText(), "\u00D720");
    EXPECT_EQ(jackpot.prize->GetText(), "200,000");
    EXPECT_EQ(jackpot.oneIn->GetText(), "1 in 1,587");    // 21/100 x 0.3/100 of the winners
    EXPECT_EQ(jackpot.percent->GetText(), "0.063%");
    EXPECT_EQ(page.rows[0].prize->GetText(), "2,500");    // x0.25
    EXPECT_EQ(TextAt(g, std::string(ODDS) + "/Header"), "BEGINNER  \u00B7  BET 10,000");
    EXPECT_EQ(page.outcomes[OddsPage::WIN].label->GetText(), "Win more than the bet");
    EXPECT_EQ(page.outcomes[OddsPage::RETURN_TO_PLAYER].oneIn->GetText(), "");

    g.Press("PopUps/CardInfoPopUp/Panel/Tabs/BtnPrizes");
    g.Frames(1);
    EXPECT_FALSE(g.At(ODDS).IsActiveSelf());
    EXPECT_TRUE(g.At("PopUps/CardInfoPopUp/Rows").IsActiveSelf());
    EXPECT_EQ(g.At("PopUps/CardInfoPopUp").GetComponent<CardInfoPopUp>()->CurrentPage(), CardInfoPopUp::Page::PRIZES);
}

TEST(OddsPage, ANewConfigurationOrTierIsWorkedOutAgainButNotAReopening) {
    GameScreen g;
    OddsPage& page = OpenOdds(g);
    EXPECT_EQ(page.Computations(), 1);
    page.Owner()->SetActive(false);
    page.Owner()->SetActive(true);
    EXPECT_EQ(page.Computations(), 1);

    const double before = page.Shown().rtp;
    g.Dao().prizeWinMultiplier[JACKPOT_ICON] = 40;   // what a new configuration loads
    page.Refresh();
    EXPECT_EQ(page.Computations(), 2);
    EXPECT_GT(page.Shown().rtp, before);
    EXPECT_EQ(page.rows.back().prize->GetText(), "400,000");

    g.Controller().betValues = {20000, 40000, 60000, 80000, 100000};   // another tier's bets
    g.Controller().currentBet = 20000;
    page.Refresh();
    EXPECT_EQ(page.Computations(), 3);
    EXPECT_EQ(page.Shown().bet, 20000);
}
