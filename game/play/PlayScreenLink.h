#pragma once
// A button's link to another screen, for the game screen's own buttons
// (pop-up open and close, leave, shop). Named in layouts as
// "ScreenLinkTransition" until screen navigation registers its own
// component under that name; it goes through PlayLinks::StartTransition,
// so it follows the navigation once that is linked in.
//
//     {"type": "ScreenLinkTransition", "next": "Game/PopUps/PopupLeave", "typetransition": "POPUPIN"}
//
// `next` is a path from the canvas, resolved when the link first runs;
// empty for the back kinds.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class PlayScreenLink : public Component {
public:
    PlayScreenLink() = default;

    std::string nextPath;                     // from the canvas; empty: no next screen
    Fresh<Object*> next{nullptr};             // resolved from nextPath
    std::string typetransition = "INOUT";

    void Configure(const LayoutProps& p);     // "next", "typetransition"
    void OnStart() override;                  // resolves next; makes sure there is a button and listens to it
    void MakeTransition();                    // the press

private:
    Subscriptions subs;                       // the button's press; leaves with this link
};
