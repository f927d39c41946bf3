#pragma once
// The seven-day login reward. Each day's tile shows its coin prize; a claim
// pays the first unclaimed day (day 7 also pays GEM_PRIZE gems), marks it,
// stamps lastPrizeClaimed with the trusted time and closes the screen with
// a short animation. The login-day processing (TimeController) opens the
// screen when today's prize waits and clears the week when it was broken
// or completed.
//
// A claim needs the trusted time and a prize not yet claimed today by it:
// otherwise the claim button is off and "Waiting" says why.
//
// Children of its object: "Panel/Days/Day1".."Day7" (each with "Value",
// "Clear" and "Focus"), "Panel/Gems/Value", "Panel/Claim" and "Panel/Close"
// (buttons), "Panel/Waiting" (a text), and "Panel" (what the closing scales).
#include <array>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "game/core/Date.h"

class Button;
class DAO;
class Object;
class Text;

class DailyStreak : public Component {
public:
    static constexpr std::array<double, 7> COIN_PRIZES = {250000, 300000, 500000, 750000, 1000000, 1250000, 1500000};
    static constexpr int GEM_PRIZE = 10;
    static constexpr float CLOSE_DELAY = 1.0f;   // seconds between the claim mark landing and the closing
    static constexpr float CLOSE_SECONDS = 0.3f;

    Fresh<std::vector<Object*>> nextDay, clearDay;   // each tile's "Focus" and "Clear"
    Fresh<std::vector<Text*>> valuesTxt;
    Fresh<Text*> gemsTxt{nullptr};
    Fresh<Button*> claimBtn{nullptr};
    Fresh<Button*> closeBtn{nullptr};
    Fresh<Text*> waitingTxt{nullptr};
    std::array<double, 7> coinPrize = COIN_PRIZES;
    int gemPrize = GEM_PRIZE;
    Fresh<int> today{0};   // index of the first unclaimed day; 7 when the week is full

    // The previous login was yesterday or today by the trusted clock.
    static bool VerifyStreak(const Date& lastLogin, const Date& currentTime);
    static void ResetStreak(DAO& dao);   // every day unclaimed

    void SetupDailyStreak();   // refresh: prizes, claimed marks, today, the highlight of the day after
    void DaysCleared();
    void FocusNextDay();
    bool CanClaim() const;     // the time is known, a day is left and today's prize is not claimed yet
    void Claim();              // the claim button
    void CloseScreen();        // hides the screen (the close button, and the end of the closing)

    void OnCreate() override;            // finds the tiles and buttons
    void OnShow() override;              // SetupDailyStreak
    void OnFrame(float dt) override;     // the claim button and the waiting line follow the clock
    void OnDestroy() override;

private:
    void CloseScreenAnimation();
    Subscriptions subs;
    Fresh<bool> closing{false};
};
