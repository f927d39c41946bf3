#pragma once
// The connection watch for the whole run: every 5 seconds (the first after
// 5) it asks the device whether the network is reachable; when it is not,
// the no-internet pop-up opens, once, and OnNoInternet stops what must not
// go on offline (auto-scratch). The pop-up's button closes it only once
// the network is back. While the loading screen is up it keeps quiet: that
// screen tells the player itself what start-up waits for.
//
// On the start-up layout's root, beside LoginController. Children of its
// object: "NoInternetPopUp" (noInternetPopUp) with "Panel/BtnReconnect".
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class InternetCheck : public Component {
public:
    struct Paths {
        static constexpr const char* POP_UP = "NoInternetPopUp";
        static constexpr const char* BTN_RECONNECT = "NoInternetPopUp/Panel/BtnReconnect";
    };
    static constexpr double PERIOD = 5;

    Fresh<Object*> noInternetPopUp{nullptr};
    Fresh<bool> popUpOpen{false};

    void CheckNetwork();   // timed: opens the pop-up when the network is unreachable and it is not open
    void Reconnect();      // the pop-up's button: closes it when the network is reachable again

    void OnCreate() override;   // finds the pop-up and binds its button
    void OnStart() override;    // schedules CheckNetwork

private:
    Subscriptions subs;
};
