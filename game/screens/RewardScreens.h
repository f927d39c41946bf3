#pragma once
// The screens of what a card earns beyond its coins, as the screen builder
// sees them (subsystem "rewards", after "play"): the level rules
// (rewards.json, a root that lives with the interface), and the overlays of
// the game screen loaded into its placeholders "Overlays/Celebration",
// "Overlays/LevelUp" and "Overlays/Trophy": the jackpot celebration
// (celebration.json), the level-up screen with its small animation
// (levelup.json) and the trophy drops (trophy.json); the next-level
// forecast (nextlevel.json) goes into "Forecast", a placeholder drawn
// before the screen's pop-ups and overlays, so each of them covers it.
// Without a game screen they are all loaded under the rewards root.
//
// Wiring links the play controller to them: DAO.jackpotScreen and the
// controller's `jackpotPrefab` and `trophySystem`, and the play links
// PlayLinks::showJackpot (JackpotAnimation.Init, then the screen shown) and
// PlayLinks::verifyTrophy (TrophySystem.VerifyTrophy).
#include <string>

class ComponentRegistry;
class Object;

namespace RewardScreens {
inline constexpr const char* FORECAST_SLOT = "Forecast";
inline constexpr const char* CELEBRATION_SLOT = "Overlays/Celebration";
inline constexpr const char* LEVEL_UP_SLOT = "Overlays/LevelUp";
inline constexpr const char* TROPHY_SLOT = "Overlays/Trophy";

void Register(ComponentRegistry& registry);  // LevelUpController, LevelUpScreen, NextLevelReward, PopIn, JackpotAnimation, TrophySystem
void Wire(Object& root);                     // rewards.json's root, built but not yet attached: loads and links the overlays
void LinkPlay();                             // the play links, pointing at whatever screens exist when they are called
}  // namespace RewardScreens
