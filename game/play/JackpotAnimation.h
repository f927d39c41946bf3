#pragma once
// The celebration of a top prize: the amount counts up from 0 while the
// title climbs through "BIG WIN", "GREAT WIN", "SUPER WIN" and "MEGA WIN"
// (one title per celebration level), then a close button and a five-second
// countdown appear, and when the exit has played the card is declared
// finished (OnCompleteScratching). The coins were paid when the card
// completed; this only shows the amount.
//
// Lives on the celebration's object (DAO.jackpotScreen) beside its Button
// (a press skips to the end) and its Animator, whose clips call back:
//   intro end        EndIntro
//   "Jack"1..4       ChangeTitle, then setTimeAnime
//   "Jackout"1..4    CloseAnimation at its end
// Children: "Panel/Title" (titlevalue), "Panel/Value" (valuetxt),
// "CloseBtn" (closebtn, label "CloseBtn/Text"), "Warning" (warning).
//
// Phases: intro (not counting) -> count, slowed to a thirtieth at each of
// `level` checkpoints while "Jack" + n plays -> final state (close button,
// countdown 5..1) -> exit ("Jackout" + level) -> hidden.
#include <array>
#include <string>

#include "engine/anim/Animator.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/time/Timers.h"

class Button;
class GameController;
class Text;

class JackpotAnimation : public Component, public AnimationEventReceiver {
public:
    JackpotAnimation() = default;

    struct Paths {
        static constexpr const char* TITLE = "Panel/Title";
        static constexpr const char* VALUE = "Panel/Value";
        static constexpr const char* CLOSE_BUTTON = "CloseBtn";
        static constexpr const char* CLOSE_LABEL = "CloseBtn/Text";
        static constexpr const char* WARNING = "Warning";
    };
    static constexpr int FRAMES = 180;        // frames of the count without pauses
    static constexpr int SLOW_DOWN = 30;      // the count at a checkpoint runs this many times slower
    static constexpr int COUNTDOWN = 5;       // seconds before the celebration closes by itself

    Fresh<double> value{0};                     // the amount to count up to
    Fresh<int> level{1};                        // 1..4
    std::array<std::string, 4> levels = {"BIG WIN", "GREAT WIN", "SUPER WIN", "MEGA WIN"};
    Fresh<double> currentvalue{0};              // the amount shown
    Fresh<double> valuetoadd{0};                // added per frame
    Fresh<Text*> valuetxt{nullptr};
    Fresh<int> currentlevel{0};                 // checkpoints passed
    Fresh<Animator*> jackpotanimator{nullptr};  // states "Jack"1..4, "Jackout"1..4; bool "startidle"
    Fresh<Text*> titlevalue{nullptr};
    Fresh<bool> counting{false};
    Fresh<Button*> closebtn{nullptr};
    Fresh<Text*> warning{nullptr};
    Fresh<int> sec{COUNTDOWN};
    Fresh<int> currentsec{COUNTDOWN};
    Fresh<Object*> jackpotanime{nullptr};       // the celebration's object (this component's)
    Fresh<GameController*> gameController{nullptr};

    void Init(double _value, int _level);    // a new celebration: amount, level, countdown, buttons
    void EndIntro();                         // clip: the intro ended; the count starts
    void ChangeTitle();                      // clip: the title of the checkpoint just passed
    void setTimeAnime();                     // clip: the count back to its normal speed
    void CloseAnimation();                   // clip: the exit ended; OnCompleteScratching, then hidden
    void SkipAnimation();                    // press on the celebration before the final state
    void Click();                            // the close button
    void EndAnimation();                     // countdown over or closed: the exit plays
    void Updatewarning();                    // every second of the countdown
    void FinalStateanimation();              // the full amount, the close button and the countdown
    void AnimateJackpot();                   // replays with the same amount and level

    static std::string AmountText(double amount);   // rounded half to even, plain digits
    std::string WarningText() const;                // "fecha em " + currentsec + " segundos"

    void OnCreate() override;                // binds its pieces
    void OnFrame(float dt) override;         // the count-up
    void OnDestroy() override;
    bool OnAnimationEvent(const AnimationEvent& e) override;

private:
    void ShowAmount();
    void WireSkip(bool on);
    void WireClose(bool on);
    bool PlayState(const std::string& state, float normalizedTime = 0);  // false (logged) without such a state
    Fresh<Button*> ownButton{nullptr};       // the press anywhere on the celebration
    Fresh<Timers::Handle> endHandle{0};      // the pending EndAnimation
    Fresh<Timers::Handle> warningHandle{0};  // the repeated Updatewarning
    Subscriptions skipSubs;                  // ownButton -> SkipAnimation, while wired
    Subscriptions closeSubs;                 // closebtn -> Click, while wired
};
