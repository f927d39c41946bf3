// Trophy drops on the real game screen: the chance and its growth, the
// draw, the cool-down, canGetTrophy, what a drop counts and raises, the
// pop-up that locks the card and the animation that does not.
#include <gtest/gtest.h>

#include <set>

#include "engine/scratch/ScratchSurface.h"
#include "engine/time/Random.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/play/TrophySystem.h"
#include "tests/game/screens/RewardScreensFixture.h"

namespace {
// Counts how often its object is shown.
struct ShowCounter : Component {
    int shows = 0;
    void OnShow() override { ++shows; }
};

struct Trophies {
    // Must stay ahead of the two references: members are initialised in declaration order, and
    // both refer to objects inside this fixture.
    RewardScreens r;
    TrophySystem& t;
    GameController& gc;
    Trophies() : t(r.Trophies()), gc(r.g.Controller()) { r.g.Dao().canGetTrophy = true; }
    // A drop leaves a cool-down, a chance of 10 and perhaps an open pop-up. This undoes all three,
    // so several drops can be tried in one test without waiting.
    void Ready(int chance) {  // no cool-down, no pop-up, the chance set
        t.trophyCoolDown = false;
        t.trophyChance = chance;
        if (r.Shown(RewardScreens::TROPHY_POPUP)) t.CloseScreen();
    }
};

// Accepts losing cards and winning ones with a prize icon id up to 10; used as the filter when a
// test picks the seed of its next card.
bool OrdinaryCard(const CardOutcome& c) { return !c.winnerCard || c.generatedPrizeIconId <= 10; }
}  // namespace

TEST(TrophySystem, TheChanceGrowsByTenEveryThirtySecondsUpToAHundred) {
    Trophies s;
    EXPECT_EQ(s.t.trophyChance, 10);
    EXPECT_FALSE(s.t.trophyCoolDown);
    EXPECT_TRUE(s.t.coolDownTime == 60 || s.t.coolDownTime == 120);
    // Times are seconds since the start, just before and after a step: the chance is 10 + 10 for
    // each full 30 s. At 269.9 s eight steps have passed, giving 90; the ninth gives 100, where it
    // stays.
    const struct { double at; int chance; } checkpoints[] = {
        {29.9, 10}, {30.1, 20}, {89.9, 30}, {90.1, 40}, {269.9, 90}, {271, 100}, {330, 100},
    };
    double now = 0;
    for (const auto& c : checkpoints) {
        // Advance takes a duration, so the absolute checkpoint is turned into the time since the
        // last one.
        s.r.g.Advance(c.at - now);
        now = c.at;
        EXPECT_EQ(s.t.trophyChance, c.chance) << "after " << c.at << " s";
    }
}

TEST(TrophySystem, ACardDropsATrophyOnlyForDrawsBelowTheChance) {
    Trophies s;
    // The draw is compared with a strict less-than: at a chance of 10, the draws 0 to 9 drop and
    // 10 does not, which is exactly 10 in 100.
    const struct { int draw; bool drops; } cases[] = {{0, true}, {9, true}, {10, false}, {50, false}, {99, false}};
    for (const auto& c : cases) {
        s.Ready(10);
        const int before = s.r.g.Dao().currentTrophies;
        SeedNextPercentDraw(c.draw);
        s.t.VerifyTrophy();
        EXPECT_EQ(s.r.g.Dao().currentTrophies - before, c.drops ? 1 : 0) << "draw " << c.draw;
    }
    EXPECT_EQ(s.r.trophiesRaised, 2);
}

TEST(TrophySystem, ADropCountsTheTrophyBeforeRaisingOnGetTrophy) {
    Trophies s;
    s.Ready(10);
    s.r.g.Dao().currentTrophies = 4;
    int seen = -1;
    Subscriptions subs;
    // The listener reads the count from inside the event, so it catches a drop that raises first
    // and counts afterwards; a check after the call could not tell the two orders apart.
    subs.Add(s.r.g.Hub().OnGetTrophy, &seen, [&] { seen = s.r.g.Dao().currentTrophies; });
    SeedNextPercentDraw(3);
    s.t.VerifyTrophy();
    EXPECT_EQ(seen, 5) << "the lobby's unlock check reads the new count";
}

TEST(TrophySystem, ADropResetsTheChanceAndCoolsDownForOneOrTwoMinutes) {
    Trophies s;
    s.Ready(70);
    // A growth timer stopped partway, with 12 s to go, lets the test see whether a drop resets it
    // or only pauses it.
    s.t.timeRemainingChance = 12;
    SeedNextPercentDraw(65);
    s.t.VerifyTrophy();
    ASSERT_EQ(s.r.trophiesRaised, 1);
    EXPECT_EQ(s.t.trophyChance, 10);
    EXPECT_TRUE(s.t.trophyCoolDown);
    EXPECT_TRUE(s.t.isPlaying);
    EXPECT_TRUE(s.t.coolDownTime == 60 || s.t.coolDownTime == 120);
    EXPECT_EQ(s.t.timeRemaining, s.t.coolDownTime);
    s.t.CloseScreen();

    // During the cool-down: no drop whatever the draw, and no growth.
    s.r.g.Advance(s.t.coolDownTime - 5);
    EXPECT_TRUE(s.t.trophyCoolDown);
    EXPECT_EQ(s.t.timeRemainingChance, 12) << "the growth timer keeps its remainder";
    EXPECT_EQ(s.t.trophyChance, 10);
    SeedNextPercentDraw(0);
    s.t.VerifyTrophy();
    EXPECT_EQ(s.r.trophiesRaised, 1);

    s.r.g.Advance(5.1);
    EXPECT_FALSE(s.t.trophyCoolDown);
    EXPECT_EQ(s.t.timeRemaining, 0);
    // The paused 12 s run out here, so the chance goes from 10 to 20 well before a fresh 30 s
    // would have passed.
    s.r.g.Advance(12.1);
    EXPECT_EQ(s.t.trophyChance, 20) << "growth goes on from its remainder";
}

TEST(TrophySystem, TheCoolDownIsSixtyOrOneHundredTwentySeconds) {
    Trophies s;
    std::set<int> seen;
    // GetTrophy is called directly, past the chance and the cool-down. Forty seeds have to bring
    // up both lengths and no other value, as the set is compared as a whole.
    for (uint64_t seed = 1; seed <= 40; ++seed) {
        Random::Shared().Seed(seed);
        s.t.GetTrophy();
        seen.insert(s.t.coolDownTime);
    }
    EXPECT_EQ(seen, (std::set<int>{60, 120}));
}

TEST(TrophySystem, AGameThatEarnsNoTrophiesNeverDropsButStillDraws) {
    Trophies s;
    s.Ready(100);
    s.r.g.Dao().canGetTrophy = false;
    const uint64_t seed = SeedNextPercentDraw(0);
    s.t.VerifyTrophy();
    EXPECT_EQ(s.r.trophiesRaised, 0);
    // A second generator with the same seed makes one draw by hand. If the two then give the same
    // next number, VerifyTrophy took exactly that one draw, so the sequence does not depend on
    // canGetTrophy.
    Random expected(seed);
    expected.RandInt(0, 100);
    EXPECT_EQ(Random::Shared().NextU64(), expected.NextU64()) << "the draw is made all the same";
}

TEST(TrophySystem, ThePopUpKeepsTheCardLockedUntilItIsClosed) {
    Trophies s;
    // At a chance of 100 every draw from 0 to 99 is below it, so this drop needs no chosen seed.
    s.Ready(100);
    s.t.VerifyTrophy();
    ASSERT_TRUE(s.r.Shown(RewardScreens::TROPHY_POPUP));
    EXPECT_TRUE(s.gc.isPopUpOpen);
    // The check comes after a fixed step, on locking as on unlocking below, because the surfaces
    // take up the pop-up's state there and not at the moment it opens or closes.
    s.r.g.FixedStep();
    EXPECT_FALSE(s.r.g.MainSurface().InputEnabled());
    EXPECT_FALSE(s.r.g.PrizeSurface().InputEnabled());

    s.r.g.Advance(0.31);  // the pop-up has grown
    s.r.g.Press(RewardScreens::TROPHY_CLOSE);
    EXPECT_FALSE(s.r.Shown(RewardScreens::TROPHY_POPUP));
    EXPECT_FALSE(s.gc.isPopUpOpen);
    EXPECT_FALSE(s.t.isPlaying);
    s.r.g.FixedStep();
    EXPECT_TRUE(s.r.g.MainSurface().InputEnabled());
    EXPECT_TRUE(s.r.g.PrizeSurface().InputEnabled());
}

TEST(TrophySystem, DuringAutoScratchADropOnlyRestartsTheShortAnimation) {
    Trophies s;
    auto* counter = s.r.g.At(RewardScreens::TROPHY_AUTO).AddComponent<ShowCounter>();
    s.gc.isAutoScratching = true;
    for (int drop = 1; drop <= 2; ++drop) {
        s.Ready(100);
        s.t.VerifyTrophy();
        // The second drop comes 0.2 s after the first, while the animation is still visible. The
        // count rises only if the object is hidden and shown again, which is how it restarts.
        EXPECT_EQ(counter->shows, drop);
        EXPECT_FALSE(s.r.Shown(RewardScreens::TROPHY_POPUP));
        EXPECT_FALSE(s.gc.isPopUpOpen);
        s.r.g.Advance(0.2);  // still showing when the next one drops
    }
    s.r.g.Advance(3);
    EXPECT_FALSE(s.r.Shown(RewardScreens::TROPHY_AUTO)) << "it goes away by itself";
    s.gc.isAutoScratching = false;
}

TEST(TrophySystem, EveryFinishedCardIsChecked) {
    Trophies s;
    s.Ready(100);
    // Seeding comes before Init, so that the card dealt there is one the filter accepts.
    s.r.g.SeedNextCard(OrdinaryCard);
    s.gc.Init();
    s.r.g.PlayCard();
    ASSERT_EQ(s.gc.currentState, GameController::STATE_COMPLETED);
    EXPECT_EQ(s.r.trophiesRaised, 1);
    EXPECT_EQ(s.r.g.Dao().currentTrophies, 1);
    EXPECT_TRUE(s.r.Shown(RewardScreens::TROPHY_POPUP));
}
