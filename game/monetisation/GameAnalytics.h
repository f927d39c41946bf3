#pragma once
// The click events of the interface's buttons and banners: each operation
// is bound to its button (in the layouts) and logs one event whose single
// parameter has the event's own name and the integer value 1.
//
// Layout: {"type": "GameAnalytics", "click": "ClickBtnShop"} on a button's
// object binds that operation to its click.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class GameAnalytics : public Component {
public:
    static void ClickBtnCoins();
    static void ClickBtnGems();
    static void ClickBtnShop();
    static void ClickBtnEditProfileOptions();
    static void ClickBtnEditProfilePen();
    static void ClickBtnEditProfileGreen();
    static void ClickBtnSelectAvatarGreen();
    static void ClickBtnSelectAvatarEditProfile();
    static void ClickBtnSelectAvatarFlag();
    static void ClickBtnProfile();
    static void ClickBtnStatistics();
    static void ShowNoMoneyBanner();
    static void ClickNoMoneyBanner();

    // The operation of that name ("ClickBtnShop"); null when there is none.
    static void (*Operation(const std::string& name))();

    void Configure(const LayoutProps& props);   // "click": the operation bound to this object's button
    void OnStart() override;                    // binds it; an unknown name is a layout error in the log

    std::string click;

private:
    Subscriptions subs;
};
