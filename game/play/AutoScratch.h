#pragma once
// The auto-scratch button and its three states: stopped, scratching card
// after card, and waiting for the card in play to finish after a stop was
// asked for. The stroke scripts and the chaining from card to card are
// steps of GameController; this component owns the button.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class Image;
class LayoutProps;
class Text;

class AutoScratch : public Component {
public:
    AutoScratch() = default;

    Fresh<Button*> autoScratchBtn{nullptr};                // the button on this object
    std::string btnDefault = "uiAtlas/Button_Grey";        // picture of the stopped look (tinted rose)
    std::string btnAutoScratch = "uiAtlas/Button_Violet";  // picture of the scratching and waiting looks
    Fresh<Text*> autoScratchText{nullptr};                 // the button's label (child "Text")

    static constexpr int STATE_STOPPED = 1;
    static constexpr int STATE_AUTOSCRATCHING = 2;
    static constexpr int STATE_WAIT = 3;
    Fresh<int> currentState{STATE_STOPPED};

    void Configure(const LayoutProps& p);  // "btnDefault", "btnAutoScratch": the two pictures
    void OnCreate() override;     // binds the button and label; subscribes to the hub; wires the press
    void OnDestroy() override;

    void StartAutoScratch();      // the button: start, ask to stop, or (waiting) nothing
    void StopAutoScratch();       // ends automatic scratching now (also on OnNotEnoughCoins, OnNoInternet)
    void CompleteAutoScratch();   // on OnCompleteAutoScratch: a stop asked for takes effect
    void ResetAutoScratchers();   // on OnStartNewGame: both scripts stopped at stroke 0
    void NewGameScratcher();      // the game screen was hidden: everything stopped
    void UpdateText();            // on OnLanguageSelected: the current look's text anew

private:
    void ShowLook();              // picture, tint and text of currentState
    void Stop(bool nextCardFollows);  // StopAutoScratch; true when the cycle still deals the next card
    Fresh<Image*> buttonImage{nullptr};
    Subscriptions subs;
};
