// The level rules on their own: experience per card, thresholds and rewards,
// the nested chain of level-ups, the milestone rewards, the borders, and the
// level-0 threshold that must not chain without end.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Image.h"
#include "game/core/GameFunctions.h"
#include "game/progression/LevelUpController.h"
#include "tests/support/GameState.h"

namespace {
struct Rules {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Subscriptions subs;
    LevelUpController* rules = nullptr;
    Image* border = nullptr;
    int levelUps = 0, avatarUpdates = 0, expRaises = 0;

    // The level, experience and border are set before the controller exists, because its creation
    // already reacts to the level and may raise the avatar event.
    explicit Rules(int level = 1, double xp = 0) {
        DAO& dao = state.State();
        dao.level = level;
        dao.xp = xp;
        Object* borderObject = scene.CreateObject("Border");
        border = borderObject->AddComponent<Image>();
        border->sprite = "borderAtlas/Border_bronze1";
        dao.playerBorder = borderObject;
        subs.Add(state.Hub().OnLevelUp, this, [this] { ++levelUps; });
        subs.Add(state.Hub().OnUpdateAvatar, this, [this] { ++avatarUpdates; });
        rules = scene.CreateObject("Rules")->AddComponent<LevelUpController>();
        subs.Add(state.Hub().OnAddExp, this, [this] { ++expRaises; });
        dao.maxxp = rules->NextLevelExp();  // as the record loader sets it
        // Drops whatever creation raised, so that tests count only the updates their own gain
        // causes.
        avatarUpdates = 0;
    }
    DAO& Dao() { return state.State(); }
};
}  // namespace

TEST(LevelUpController, CardExpIsTheFloorOfTheBetOverAThousand) {
    Rules r;
    // The negative bet tells floor from truncation: -500 / 1000 = -0.5 goes down to -1, where a
    // cast to int would give 0.
    const struct { double bet, exp; } cases[] = {{999, 0}, {1000, 1}, {2500, 2}, {50000, 50}, {0, 0}, {-500, -1}};
    for (const auto& c : cases) EXPECT_EQ(r.rules->CardExp(c.bet), c.exp) << "bet " << c.bet;
}

TEST(LevelUpController, ThresholdsAndRewardsFollowTheWorkedTable) {
    Rules r;
    // For level n the threshold is n x (200 + 40 x (n + 1)) and the reward n x (20000 + 150 x (n +
    // 1)). Level 4 gives 4 x 400 = 1600 and 4 x 20750 = 83000.
    const struct { int level; double threshold, reward; } cases[] = {
        {1, 280, 20300}, {2, 640, 40900}, {4, 1600, 83000}, {9, 5400, 193500},
        {10, 6400, 216500}, {24, 28800, 570000}, {99, 415800, 3465000},
    };
    for (const auto& c : cases) {
        r.Dao().level = c.level;
        EXPECT_EQ(r.rules->NextLevelExp(), c.threshold) << "level " << c.level;
        EXPECT_EQ(r.rules->RewardCalc(), c.reward) << "level " << c.level;
        r.Dao().level = c.level + 1;
        // The two reward methods are one level apart: RewardCalc tells what leaving the present
        // level will pay, RewardCalcCurrentLevel what reaching it has paid.
        EXPECT_EQ(r.rules->RewardCalcCurrentLevel(), c.reward) << "what reaching " << c.level + 1 << " paid";
    }
    // Where the 32-bit product would overflow, the amount stays the true one.
    r.Dao().level = 4000;
    // This comes to 2,480,600,000, above the 32-bit limit of 2,147,483,647, so the product has to
    // be worked out in double.
    EXPECT_EQ(r.rules->RewardCalc(), 4000.0 * (20000.0 + 150.0 * 4001.0));
    EXPECT_EQ(r.rules->NextLevelExp(), 4000.0 * (200.0 + 40.0 * 4001.0));
}

TEST(LevelUpController, CreationSetsTheFixedParametersWhateverTheyHeld) {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    // On a detached object the component exists but has not been created in the scene yet, which
    // leaves room to put other values in. Adopting the object runs the creation that overwrites
    // them.
    auto detached = Object::Detached(scene, "Rules");
    auto* rules = detached->AddComponent<LevelUpController>();
    rules->expBase = 7;
    rules->rewardBase = 1;
    rules->levelUpExpMultiplier = 0;
    scene.Root().Adopt(std::move(detached));
    EXPECT_EQ(rules->expBase, 1000);
    EXPECT_EQ(rules->levelUpExpBase, 200);
    EXPECT_EQ(rules->levelUpExpMultiplier, 40);
    EXPECT_EQ(rules->rewardBase, 20000);
    EXPECT_EQ(rules->rewardMultiplier, 150);
}

TEST(LevelUpController, AGainToAThousandAtLevelOneChainsThreeLevelUps) {
    Rules r(1, 0);
    ASSERT_EQ(r.Dao().maxxp, 280);
    const double coins = r.Dao().coins, gems = r.Dao().gems;
    // Every surplus in the chain is measured against the 280 in force when the gain came: 1000 -
    // 280 = 720, then 440, then 160, which is below 280 and stays. The threshold ends at level 4's
    // own 1600.
    GameFunctions::AddExp(1000);
    EXPECT_EQ(r.Dao().level, 4);
    EXPECT_EQ(r.Dao().xp, 160);
    EXPECT_EQ(r.Dao().maxxp, 1600);
    EXPECT_EQ(r.levelUps, 3);
    EXPECT_EQ(r.expRaises, 4) << "the gain, then one surplus per level-up (720, 440, 160)";
    EXPECT_EQ(r.Dao().coins - coins, 20300 + 40900 + 61800) << "rewards for leaving levels 1, 2 and 3";
    // Gems come with every tenth level, and the chain passes only levels 2, 3 and 4.
    EXPECT_EQ(r.Dao().gems, gems);
}

TEST(LevelUpController, ExperienceExactlyAtTheThresholdLevelsUpAndLeavesNone) {
    Rules r(3, 0);
    // Level 3's threshold is 3 x (200 + 160) = 1080: 1079 is not enough, and one more point
    // reaches it, because the comparison includes equality.
    GameFunctions::AddExp(r.Dao().maxxp - 1);
    EXPECT_EQ(r.levelUps, 0);
    GameFunctions::AddExp(1);
    EXPECT_EQ(r.levelUps, 1);
    EXPECT_EQ(r.Dao().level, 4);
    EXPECT_EQ(r.Dao().xp, 0);
    EXPECT_EQ(r.Dao().maxxp, 1600);
}

TEST(LevelUpController, MilestoneLevelsPayGemsAndBonusCoins) {
    // Reaching a multiple of 5 adds a bonus of ten times the base reward, and a multiple of 10
    // adds 3 gems on top. Reaching 20 pays 19 x 23000 = 437000, then 4370000 and the gems.
    const struct { int from; double coins; double gems; } cases[] = {
        {9, 193500 + 1935000, 3},   // reaching 10: base, gems, bonus
        {4, 83000 + 830000, 0},     // reaching 5: base and bonus
        {5, 104500, 0},             // reaching 6: base only
        {19, 437000 + 4370000, 3},  // reaching 20
        {24, 570000 + 5700000, 0},  // reaching 25
    };
    for (const auto& c : cases) {
        Rules r(c.from, 0);
        const double coins = r.Dao().coins;
        // A gain of exactly the threshold leaves a surplus of 0, so each case makes one level-up
        // and the reward is not mixed with a second one.
        GameFunctions::AddExp(r.Dao().maxxp);
        EXPECT_EQ(r.Dao().level, c.from + 1);
        EXPECT_EQ(r.Dao().coins - coins, c.coins) << "reaching " << c.from + 1;
        // Compared outright and not as a difference, so this counts on a fresh state that starts
        // without gems.
        EXPECT_EQ(r.Dao().gems, c.gems) << "reaching " << c.from + 1;
    }
}

TEST(LevelUpController, BordersChangeEveryTwentyFiveLevelsUpToTwoHundred) {
    // nullptr: the border stays as it was.
    const struct { int reached; const char* sprite; int updates; } cases[] = {
        {25, "borderAtlas/Border_bronze2", 1}, {26, nullptr, 0},
        {50, "borderAtlas/Border_bronze3", 1}, {75, "borderAtlas/Border_silver1", 1},
        {100, "borderAtlas/Border_silver2", 1}, {125, "borderAtlas/Border_silver3", 1},
        {150, "borderAtlas/Border_gold1", 1}, {175, "borderAtlas/Border_gold2", 1},
        {200, "borderAtlas/Border_gold3", 1}, {225, nullptr, 0},
    };
    for (const auto& c : cases) {
        Rules r(c.reached - 1, 0);
        // Read after the fixture is built, because creating the controller at the starting level
        // may already have changed the sprite.
        const std::string before = r.border->sprite;
        GameFunctions::AddExp(r.Dao().maxxp);
        ASSERT_EQ(r.Dao().level, c.reached);
        EXPECT_EQ(r.border->sprite, c.sprite ? c.sprite : before) << "reaching " << c.reached;
        EXPECT_EQ(r.avatarUpdates, c.updates) << "reaching " << c.reached;
    }
}

TEST(LevelUpController, LevelZeroAtCreationRaisesTheAvatarEventWithoutAnImage) {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* borderObject = scene.CreateObject("Border");
    auto* border = borderObject->AddComponent<Image>();
    border->sprite = "borderAtlas/Border_silver3";
    state.State().playerBorder = borderObject;
    int updates = 0;
    Subscriptions subs;
    subs.Add(state.Hub().OnUpdateAvatar, &updates, [&updates] { ++updates; });
    scene.CreateObject("Rules")->AddComponent<LevelUpController>();
    // Level 0 raises the event once at creation but has no border of its own, so the sprite set
    // above has to survive.
    EXPECT_EQ(updates, 1);
    EXPECT_EQ(border->sprite, "borderAtlas/Border_silver3");
}

// Level 0 (the player state before any record is loaded) has a threshold of
// 0: measured against it, every surplus (0 included) would level up again,
// without end. The gain past level 0 counts towards level 1's threshold.
TEST(LevelUpController, AZeroThresholdDoesNotChainWithoutEnd) {
    {
        // Each part has its own scope, so the first game state is gone before the second is set
        // up.
        Rules r(0, 0);
        ASSERT_EQ(r.Dao().maxxp, 0);
        LogCapture log;
        GameFunctions::AddExp(1000);
        // The step from 0 to 1 uses up no experience, so the whole 1000 goes on to the chain from
        // level 1. That makes four level-ups, one more than the same gain from level 1.
        EXPECT_EQ(r.Dao().level, 4) << "0 -> 1, then 1000 measured against 280: 720, 440, 160";
        EXPECT_EQ(r.Dao().xp, 160);
        EXPECT_EQ(r.Dao().maxxp, 1600);
        EXPECT_EQ(r.levelUps, 4);
        EXPECT_TRUE(log.Contains("threshold of 0"));
    }
    {
        Rules r(0, 0);
        const double coins = r.Dao().coins;
        // Even a gain of nothing reaches a threshold of 0, so one level-up is right here; a second
        // would mean the surplus of 0 was measured against 0 again.
        GameFunctions::AddExp(0);
        EXPECT_EQ(r.Dao().level, 1);
        EXPECT_EQ(r.Dao().xp, 0);
        EXPECT_EQ(r.Dao().maxxp, 280);
        EXPECT_EQ(r.levelUps, 1);
        EXPECT_EQ(r.Dao().coins, coins) << "leaving level 0 pays 0 x (20000 + 150)";
        GameFunctions::AddExp(0);
        EXPECT_EQ(r.Dao().level, 1) << "level 1's threshold holds from now on";
    }
}

TEST(LevelUpController, ExperienceThatIsNotANumberNeverLevelsUp) {
    Rules r(1, 0);
    // Comparisons with NaN are false, so the test for reaching the threshold has to be one that
    // levels up when true, not one that stops when true.
    GameFunctions::AddExp(std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(r.levelUps, 0);
    EXPECT_EQ(r.Dao().level, 1);
}

TEST(LevelUpController, TestExpAddsTwoHundred) {
    Rules r(1, 100);
    r.rules->TestExp();
    EXPECT_EQ(r.Dao().level, 2);
    // 100 + 200 = 300 passes the threshold of 280 and leaves 20.
    EXPECT_EQ(r.Dao().xp, 20);
}
