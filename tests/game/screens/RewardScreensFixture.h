#pragma once
// The real game screen (GameScreen) with the rewards subsystem loaded as the
// screen builder loads it after the play subsystem: the level rules beside
// the game screen, and the celebration, level-up and trophy overlays in the
// game screen's placeholders. The play links point at the real celebration
// and trophy drops; the player is at level 1 with its threshold, as the
// record loader leaves one. Time, touch and cards as in GameScreen.
//
//     RewardScreens r;
//     r.g.SeedNextCard(...);              // as with GameScreen
//     r.Celebration().Init(1000, 1);      // the real JackpotAnimation
//     r.g.Press(RewardScreens::COLLECT);  // object paths from the game screen
#include <string>

#include "engine/core/Signal.h"
#include "tests/game/play/GameScreenFixture.h"

class JackpotAnimation;
class LevelUpController;
class LevelUpScreen;
class NextLevelReward;
class TrophySystem;

class RewardScreens {
public:
    // Paths from the game screen.
    static constexpr const char* CELEBRATION = "Overlays/Celebration/JackpotScreen";
    static constexpr const char* CLOSE_BTN = "Overlays/Celebration/JackpotScreen/CloseBtn";
    static constexpr const char* LEVEL_UP = "Overlays/LevelUp/Levels/LevelUpScreen";
    static constexpr const char* COLLECT = "Overlays/LevelUp/Levels/LevelUpScreen/Panel/BtnCollect";
    static constexpr const char* LEVEL_UP_ANIMATION = "Overlays/LevelUp/Levels/LevelUpAnimation";
    static constexpr const char* FORECAST = "Forecast/NextLevelReward";
    static constexpr const char* TROPHIES = "Overlays/Trophy/Trophies";
    static constexpr const char* TROPHY_POPUP = "Overlays/Trophy/Trophies/TrophyPopUp";
    static constexpr const char* TROPHY_CLOSE = "Overlays/Trophy/Trophies/TrophyPopUp/Panel/BtnClose";
    static constexpr const char* TROPHY_AUTO = "Overlays/Trophy/Trophies/TrophyAutoScratch";

    RewardScreens();
    explicit RewardScreens(GameScreen::Options options);

    GameScreen g;
    Object* rewards = nullptr;            // rewards.json's root, beside the game screen
    int completions = 0;                  // OnCompleteScratching raised
    int trophiesRaised = 0;               // OnGetTrophy raised

    JackpotAnimation& Celebration() const;
    LevelUpController& Rules() const;
    LevelUpScreen& LevelUp() const;
    NextLevelReward& Forecast() const;
    TrophySystem& Trophies() const;
    bool Shown(const char* path) const;   // active in the hierarchy

private:
    Subscriptions subs;
};

// Seeds the game's Random so that its next RandInt(0, 100) draws `value`; returns the seed.
uint64_t SeedNextPercentDraw(int value);
