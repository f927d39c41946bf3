#pragma once
// A pressable element. Listeners subscribe with an owner key, so a
// component removes its own (or holds them in Subscriptions):
//
//     button->onClick.Subscribe(this, &LobbyScreen::OpenShop);
//     subs.Add(button->onClick, this, &LobbyScreen::OpenShop);
//     button->onClick.UnsubscribeOwner(this);
//
// A click runs the listeners only while the button is shown and
// interactable; onClick.Invoke() runs them unconditionally (tests).
//
// Every press of every button is also announced on Button::AnyPress(), so
// a game can give all its buttons one click sound without touching each.
#include "engine/core/Signal.h"
#include "engine/widgets/Selectable.h"

class Button : public Selectable, public ClickHandler {
public:
    Button() = default;
    Button(const Button&) = default;

    Signal<void()> onClick;                  // a copy (a clone) starts with no listeners

    using Selectable::Configure;             // layouts: the selectable's keys, none of its own

    bool Press();                            // what a click does: invokes when shown and interactable; true if it did
    static Signal<void(Button&)>& AnyPress(); // after any button's Press ran its listeners (not onClick.Invoke)
    void OnPointerClick(const PointerData& e) override;
};
