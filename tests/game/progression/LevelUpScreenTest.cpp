// The level-up screen on the real layout: the rows of the level reached,
// one showing for a chain of level-ups, the small animation instead while
// auto-scratching, and the close that finishes the card once more.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/core/FormatNumber.h"
#include "game/core/GameFunctions.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/progression/LevelUpController.h"
#include "game/progression/LevelUpScreen.h"
#include "game/progression/RewardRows.h"
#include "tests/game/screens/RewardScreensFixture.h"

namespace {
using Row = RewardRows::Row;

struct ShowCounter : Component {
    int shows = 0;
    void OnShow() override { ++shows; }
};

// The player at `level` with no experience, as the record loader leaves one.
void AtLevel(RewardScreens& r, int level) {
    r.g.Dao().level = level;
    r.g.Dao().xp = 0;
    // Comes last because NextLevelExp reads the level set above. With the old threshold left in
    // place, the next gain would be measured against the wrong level.
    r.g.Dao().maxxp = r.Rules().NextLevelExp();
}

// Adds just what is missing, so the surplus is 0 and no chain follows.
void LevelUpOnce(RewardScreens& r) { GameFunctions::AddExp(r.g.Dao().maxxp - r.g.Dao().xp); }

std::vector<Row> Shown(const LevelUpScreen& s) { return RewardRows::Read(*s.rewardContainer); }
std::string LevelText(const LevelUpScreen& s) { return s.levelValueTxt->GetText(); }

// Rows are compared as the player sees them, so the amount goes through the same short number
// format as the screen's text.
Row Gold(double v, bool bonus = false) { return {RewardRows::GOLD_ICON, FormatNumber::ToKMB(v), bonus}; }
Row Gems() { return {RewardRows::GEM_ICON, "3", true}; }
}  // namespace

TEST(LevelUpScreen, ShowsTheLevelReachedAndTheRewardsJustPaid) {
    // Rows come in a fixed order: base gold, then gems, then bonus gold. From level 29 the base is
    // 29 x 24500 = 710500, and reaching 30 brings both the gems and ten times that as a bonus.
    const struct { int from; std::vector<Row> rows; } cases[] = {
        {9, {Gold(193500), Gems(), Gold(1935000, true)}},
        {4, {Gold(83000), Gold(830000, true)}},
        {5, {Gold(104500)}},
        {29, {Gold(29 * (20000 + 150 * 30)), Gems(), Gold(10.0 * 29 * (20000 + 150 * 30), true)}},
    };
    for (const auto& c : cases) {
        RewardScreens r;
        AtLevel(r, c.from);
        LevelUpOnce(r);
        ASSERT_TRUE(r.Shown(RewardScreens::LEVEL_UP)) << "reaching " << c.from + 1;
        EXPECT_EQ(LevelText(r.LevelUp()), std::to_string(c.from + 1));
        EXPECT_EQ(Shown(r.LevelUp()), c.rows) << "reaching " << c.from + 1;
        EXPECT_TRUE(r.g.Controller().isPlayingLevelUp);
    }
}

TEST(LevelUpScreen, CollectClosesItAndFinishesTheCardOnceMore) {
    RewardScreens r;
    LevelUpOnce(r);
    ASSERT_TRUE(r.Shown(RewardScreens::LEVEL_UP));
    // Lets the panel grow to its full scale before the press, so that the button is at its final
    // place and size.
    r.g.Advance(0.31);  // grown
    EXPECT_EQ(r.g.At(RewardScreens::LEVEL_UP).Find("Panel")->rect.localScale.x, 1);
    r.g.Press(RewardScreens::COLLECT);
    EXPECT_FALSE(r.Shown(RewardScreens::LEVEL_UP));
    EXPECT_FALSE(r.g.Controller().isPlayingLevelUp);
    // No card was played here, so the one completion comes from the close alone.
    EXPECT_EQ(r.completions, 1);
}

TEST(LevelUpScreen, AChainOfLevelUpsShowsItOnceWithTheFirstLevelReached) {
    RewardScreens r;
    GameFunctions::AddExp(1000);
    ASSERT_EQ(r.g.Dao().level, 4);
    EXPECT_TRUE(r.Shown(RewardScreens::LEVEL_UP));
    // The first level-up opens the screen and the two nested in it leave it as it is. It shows
    // level 2 and 20300, although the player already stands at level 4 and was paid for all three.
    EXPECT_EQ(LevelText(r.LevelUp()), "2");
    EXPECT_EQ(Shown(r.LevelUp()), (std::vector<Row>{Gold(20300)}));
}

TEST(LevelUpScreen, DuringAutoScratchOnlyTheSmallAnimationPlaysOncePerLevelUp) {
    RewardScreens r;
    auto* counter = r.g.At(RewardScreens::LEVEL_UP_ANIMATION).AddComponent<ShowCounter>();
    r.g.Controller().isAutoScratching = true;
    GameFunctions::AddExp(1000);  // three level-ups
    // Three shows for one gain: each level-up in the chain starts the animation again, unlike the
    // full screen, which opens once.
    EXPECT_EQ(counter->shows, 3);
    EXPECT_FALSE(r.Shown(RewardScreens::LEVEL_UP));
    EXPECT_FALSE(r.g.Controller().isPlayingLevelUp);
    r.g.Advance(3);
    EXPECT_FALSE(r.Shown(RewardScreens::LEVEL_UP_ANIMATION)) << "it goes away by itself";
    // The animation has no close button to finish the card, so a level-up during auto-scratch adds
    // no completion.
    EXPECT_EQ(r.completions, 0);
    r.g.Controller().isAutoScratching = false;
}

TEST(LevelUpScreen, LeavingTheGameScreenKeepsItOpenForTheReturn) {
    RewardScreens r;
    LevelUpOnce(r);
    r.g.screen->SetActive(false);
    EXPECT_EQ(r.completions, 0) << "only the player's close finishes it";
    // Hiding the parent screen lowers the flag although the level-up screen itself stays open;
    // showing the parent again raises it, so the flag follows what is visible.
    EXPECT_FALSE(r.g.Controller().isPlayingLevelUp);
    r.g.screen->SetActive(true);
    EXPECT_TRUE(r.Shown(RewardScreens::LEVEL_UP));
    EXPECT_TRUE(r.g.Controller().isPlayingLevelUp);
}

TEST(LevelUpScreen, ACardThatLevelsUpOpensItAndItsCloseChecksForATrophyAgain) {
    RewardScreens r;
    GameController& gc = r.g.Controller();
    r.g.SeedNextCard([](const CardOutcome& c) { return !c.winnerCard || c.generatedPrizeIconId <= 10; });
    gc.Init();
    const double bet = gc.betValues[size_t(gc.betStage)];
    // Leaves the player short by exactly this card's experience, so finishing the card reaches the
    // threshold with nothing over. It follows Init because the bet is read from the controller's
    // values.
    r.g.Dao().xp = r.g.Dao().maxxp - r.Rules().CardExp(bet);
    const double coins = r.g.Dao().coins;
    r.g.PlayCard();
    ASSERT_EQ(gc.currentState, GameController::STATE_COMPLETED);
    EXPECT_EQ(r.g.Dao().level, 2);
    EXPECT_TRUE(r.Shown(RewardScreens::LEVEL_UP));
    // Only a lower bound, since the filter also lets through cards that win a prize, which may add
    // coins.
    EXPECT_GE(r.g.Dao().coins, coins - bet + 20300) << "the level-up reward is paid with the card";
    EXPECT_EQ(r.completions, 1);
    r.g.Press(RewardScreens::COLLECT);
    // The first completion came from the card itself, the second from closing the screen.
    EXPECT_EQ(r.completions, 2) << "one more OnCompleteScratching: one more trophy check";
}

TEST(LevelUpScreen, UpdateBetRaisesTheLowTierFromLevelThree) {
    RewardScreens r;
    // The raise depends on the level just reached: nothing at 2, then 20000 at 3, 30000 at 5 and
    // 50000 at 10.
    const struct { int level; double added; } cases[] = {{2, 0}, {3, 20000}, {5, 30000}, {10, 50000}};
    for (const auto& c : cases) {
        r.g.Dao().level = c.level;
        // UpdateBet adds to the present maximum, so it is set back for each case; otherwise the
        // raises would pile up.
        r.g.Dao().lowBetMax = 100000;
        r.LevelUp().UpdateBet();
        EXPECT_EQ(r.g.Dao().lowBetMax, 100000 + c.added) << "level " << c.level;
    }
}
