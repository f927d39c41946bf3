#pragma once
// The consent gate of start-up: the terms of service, the privacy policy
// and the ads' data-privacy consent, accepted once. A player who accepted
// before (DAO.acceptedTerms) never sees it; the chain goes straight on.
//
// On the start-up layout's "TermScreen". Children: "Panel/BtnAccept"
// (acceptbutton); the two pages' buttons beside it carry a Terms component.

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;

class ConsentScreen : public Component {
public:
    struct Paths {
        static constexpr const char* BTN_ACCEPT = "Panel/BtnAccept";
    };

    Fresh<Button*> acceptbutton{nullptr};

    void Init();      // from LoginController.Terms: shows the gate, or goes on to StartGame when accepted before
    void Accept();    // the accept button; works once

    void OnCreate() override;    // binds the accept button

private:
    Subscriptions acceptSubs;    // so that the button can be unbound
};
