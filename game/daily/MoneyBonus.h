#pragma once
// Free coins on a timer: the button opens 5 minutes after the component is
// created and, after each collection, 15 minutes later. The countdown runs
// on the game's frame clock while the component is shown and is not
// stored, so every start begins with a fresh 5-minute wait. The amount is
// fixed when the component first runs, from the level then.
//
// Its parts, under the child path `parts` of its object ("" for the object
// itself): "Value" (the amount), "Timer" (the countdown), and the collect
// button on that object. Both waits are the layout's to set ("firstWait",
// "coolDownTime"), 300 and 900 seconds unless it says otherwise. Keeping the component on an object that stays
// shown lets the countdown run while its button sits in a closed menu.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class LayoutProps;
class Text;

class MoneyBonus : public Component {
public:
    static constexpr float FIRST_WAIT = 300;

    Fresh<Text*> valueTxt{nullptr};
    Fresh<Text*> timerTxt{nullptr};
    Fresh<bool> onCooldown{true};
    std::string parts;                      // child path prefix of the parts, "" or ending in "/"
    float firstWait = FIRST_WAIT;           // seconds locked after start-up
    int coolDownTime = 900;                 // seconds locked after a collection
    Fresh<float> timeRemaining{FIRST_WAIT};
    Fresh<Button*> btn{nullptr};
    Fresh<double> coinsToAdd{0};

    static double BonusFor(int level);      // (level / 5) * 2500 + 15000, at most 150000
    static std::string TimeText(float timeToDisplay);  // "mm:ss", counting down from the whole second above
    void CalcBonus();
    void DisplayTime(float timeToDisplay);
    void AddCoins();                        // the collect button

    void Configure(const LayoutProps& p);   // "parts", "firstWait", "coolDownTime"
    void OnCreate() override;               // locked, counting down from 5 minutes
    void OnStart() override;                // CalcBonus
    void OnFrame(float dt) override;        // the countdown
    void OnDestroy() override;

private:
    Subscriptions subs;
};
