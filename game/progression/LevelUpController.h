#pragma once
// The level rules: experience per card, the threshold of each level, the
// coin and gem rewards of a level-up, and the avatar border every 25
// levels. The formulas are fixed numbers of the client, never tuning from
// the configuration. A singleton component that lives with the interface.
//
// Listeners (subscribed when created, in this order):
//   OnAddExp   VerifyLevelUp
//   OnLevelUp  ShowLevelUpScreen, VerifyBorder
//
// A gain that crosses several thresholds levels up once per threshold,
// nested: each level-up adds its surplus back through GameFunctions.AddExp,
// whose OnAddExp runs the check again while `maxxp` still holds the
// threshold the chain started from.
#include <cstdint>
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"

class LevelUpScreen;

class LevelUpController : public Singleton<LevelUpController> {
public:
    LevelUpController() = default;
    LevelUpController(const LevelUpController& other) : Singleton(other) {}

    // LevelUpController::instance: the level rules of this run.

    // Set to these values when created, whatever they held before.
    int expBase = 1000;               // bet per point of experience
    int levelUpExpBase = 200;         // level threshold
    int levelUpExpMultiplier = 40;    // level threshold
    int rewardBase = 20000;           // level-up coin reward
    int rewardMultiplier = 150;       // level-up coin reward

    LevelUpScreen* levelUpScreen = nullptr;   // the level-up screen it opens; wired when the screens are built

    static constexpr int GEM_REWARD = 3;            // paid on reaching every tenth level
    static constexpr int GEM_EVERY = 10;
    static constexpr int BONUS_EVERY = 5;           // a bonus of BONUS_FACTOR x the base reward on every fifth level
    static constexpr int BONUS_FACTOR = 10;
    static constexpr int BORDER_EVERY = 25;
    static constexpr int BORDER_MAX_LEVEL = 200;

    double CardExp(double betAmount) const;   // experience of one finished card, before the multiplier: floor(bet / expBase)
    double NextLevelExp() const;              // threshold of the current level: level x (200 + 40 x (level + 1))
    double RewardCalc() const;                // base coins for leaving the current level: level x (20000 + 150 x (level + 1))
    double RewardCalcCurrentLevel() const;    // base coins paid for reaching the current level (RewardCalc at level - 1)

    // The same formulas at any level, for screens that show another level's numbers.
    double NextLevelExpAt(int level) const;
    double RewardCalcAt(int level) const;

    void VerifyLevelUp();        // on OnAddExp: levels up (and pays) while xp reaches maxxp
    void ShowLevelUpScreen();    // on OnLevelUp: the screen, or its small animation while auto-scratching
    void VerifyBorder();         // on OnLevelUp and once when created: the border of levels 25, 50 .. 200
    void TestExp();              // a test hook nothing in the game calls: 200 experience through AddExp

    static std::string BorderFor(int level);  // "Border_bronze2" for 25 .. "Border_gold3" for 200; empty otherwise
    // The formulas for screens that show them: the instance, or before it
    // exists (screens built ahead of the rules) the same fixed numbers.
    static const LevelUpController& Rules();

    void OnCreate() override;    // the five parameters, the listeners, VerifyBorder
    void OnDestroy() override;

private:
    Subscriptions subs;
};
