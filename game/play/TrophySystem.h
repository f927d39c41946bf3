#pragma once
// Trophy drops after finished cards. The drop chance (percent) starts at
// 10, grows by 10 every 30 seconds of play outside a cool-down (up to 100),
// falls back to 10 after a drop, and no drop is possible for 60 or 120
// seconds after one. Checked once per OnCompleteScratching, only in the game
// the lobby lets earn trophies (DAO.canGetTrophy). A drop adds to
// DAO.currentTrophies and raises OnGetTrophy (the lobby unlocks the next
// game when enough are collected); then the trophy pop-up opens, or during
// auto-scratch a short animation plays that holds nothing up.
//
// Children of its object: "TrophyPopUp" (trophyAnimation, with its close
// button "TrophyPopUp/Panel/BtnClose") and "TrophyAutoScratch"
// (trophyAnimationAutoScratch).
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class GameController;

class TrophySystem : public Component {
public:
    TrophySystem() = default;

    struct Paths {
        static constexpr const char* POPUP = "TrophyPopUp";
        static constexpr const char* POPUP_CLOSE = "TrophyPopUp/Panel/BtnClose";
        static constexpr const char* AUTO_SCRATCH = "TrophyAutoScratch";
    };

    int trophyChanceBase = 10;          // the chance after a drop
    Fresh<int> trophyChance{10};        // percent, at most 100
    Fresh<bool> trophyCoolDown{false};  // a drop happened recently: none possible
    Fresh<bool> isPlaying{false};       // the pop-up is showing
    Fresh<int> coolDownTime{0};         // seconds: 60 or 120, drawn when created and at each drop
    Fresh<float> timeRemaining{0};      // of the cool-down
    int increaseChanceTime = 30;        // seconds between two growth steps
    Fresh<float> timeRemainingChance{30};  // until the next growth step
    Fresh<Object*> trophyAnimation{nullptr};  // the trophy pop-up
    Fresh<Object*> trophyAnimationAutoScratch{nullptr};  // the short animation used while auto-scratching
    Fresh<GameController*> gameController{nullptr};

    static constexpr int CHANCE_STEP = 10;
    static constexpr int CHANCE_MAX = 100;

    void VerifyTrophy();          // GameController.VerifyTrophy, on every OnCompleteScratching
    void CloseScreen();           // the pop-up's close button
    void GetTrophy();
    void PlayTrophyAnimation();

    // The trophy drops of the game screen in play (through the play
    // controller's `trophySystem`), or null.
    static TrophySystem* OfGame();

    void OnCreate() override;           // start values, the cool-down length, pieces, the controller's link
    void OnStart() override;            // the controller's link, if the controller came later
    void OnFrame(float dt) override;    // cool-down, then chance growth
    void OnDestroy() override;

private:
    void LinkController();
    int DrawCoolDown() const;           // RandInt(1, 3) x 60
    Subscriptions subs;
};
