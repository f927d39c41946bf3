#pragma once
// A button's link to another screen: pressing it asks the navigation for a
// transition to `next` with the kind `typetransition`. Layouts name it:
//
//     {"type": "ScreenLinkTransition", "next": "Game/PopUps/PopupLeave", "typetransition": "POPUPIN"}
//
// `next` is a path from the canvas, resolved when the link first runs (a
// missing screen is logged and the link has no next); leave it out for the
// back kinds. Code may change `next` and `typetransition` at any time.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class ScreenLinkTransition : public Component {
public:
    ScreenLinkTransition() = default;

    std::string nextPath;                     // from the canvas; empty: no next screen
    Fresh<Object*> next{nullptr};             // resolved from nextPath, or set by code
    std::string typetransition = "INOUT";

    void Configure(const LayoutProps& p);     // "next", "typetransition"
    void OnStart() override;                  // resolves next; makes sure there is a button and listens to it
    void MakeTransition();                    // StartTransition(next, typetransition) on the navigation

private:
    Subscriptions subs;                       // the button's press; leaves with this link
};
