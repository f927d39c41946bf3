#pragma once
// The level rules: experience per card, the threshold of each level, the
// coin and gem rewards of a level-up, and the avatar border every 25
// levels: the fixed formulas of LevelRules, applied to the player state. A
// singleton component that lives with the interface.
//
// Listeners (subscribed when created, in this order):
//   OnAddExp   VerifyLevelUp
//   OnLevelUp  ShowLevelUpScreen, VerifyBorder
//
// A gain that crosses several thresholds levels up once per threshold,
// nested: each level-up adds its surplus back through GameFunctions.AddExp,
// whose OnAddExp runs the check again while `maxxp` still holds the
// threshold the chain started from.
#include "engine/core/Signal.h"
#include "engine/scene/Singleton.h"
#include "game/core/LevelRules.h"

class LevelUpScreen;

class LevelUpController : public Singleton<LevelUpController>, public LevelRules {
public:
    LevelUpController() = default;

    // LevelUpController::instance: the level rules of this run. The five
    // parameters of LevelRules are set to its fixed numbers when created,
    // whatever they held before.

    LevelUpScreen* levelUpScreen = nullptr;   // the level-up screen it opens; wired when the screens are built

    // The formulas at the player's current level (DAO.level).
    double NextLevelExp() const;              // threshold of the current level: level x (200 + 40 x (level + 1))
    double RewardCalc() const;                // base coins for leaving the current level: level x (20000 + 150 x (level + 1))
    double RewardCalcCurrentLevel() const;    // base coins paid for reaching the current level (RewardCalc at level - 1)

    void VerifyLevelUp();        // on OnAddExp: levels up (and pays) while xp reaches maxxp
    void ShowLevelUpScreen();    // on OnLevelUp: the screen, or its small animation while auto-scratching
    void VerifyBorder();         // on OnLevelUp and once when created: the border of levels 25, 50 .. 200
    void TestExp();              // a test hook nothing in the game calls: 200 experience through AddExp

    // The formulas for screens that show them: the instance, or before it
    // exists (screens built ahead of the rules) the same fixed numbers.
    static const LevelUpController& Rules();

    void OnCreate() override;    // the five parameters, the listeners, VerifyBorder
    void OnDestroy() override;

private:
    Subscriptions subs;
};
