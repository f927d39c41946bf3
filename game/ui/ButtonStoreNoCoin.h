#pragma once
// The store button of the no-coins pop-up: its press makes the coming
// transition (to the shop, by the button's own ScreenLinkTransition) reset
// the back history to the home screen, so "back" from the shop leads home.
// The order of the two press handlers does not matter: the flag is read
// when the transition completes.
//
//     {"type": "ButtonStoreNoCoin"}
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class ButtonStoreNoCoin : public Component {
public:
    ButtonStoreNoCoin() = default;

    void OnStart() override;   // makes sure there is a button and listens to it
    void Click();              // sets the navigation's resethome, unless the button's link leads nowhere

private:
    Subscriptions subs;
};
