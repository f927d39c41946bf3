/*
 * Polls the network on a timer and opens a pop-up when it is gone. CheckNetwork only opens and
 * Reconnect only closes; popUpOpen links them, so one outage raises one event however many polls
 * it lasts.
 */
#include "game/screens/InternetCheck.h"

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/core/EventManager.h"
#include "game/screens/LoginController.h"

void InternetCheck::OnCreate() {
    noInternetPopUp = Find(Paths::POP_UP);
    if (!noInternetPopUp) LOG_ERROR("connection: no pop-up at \"{}\"", Paths::POP_UP);
    if (Object* o = Find(Paths::BTN_RECONNECT))
        if (auto* button = o->GetComponent<Button>()) subs.Add(button->onClick, this, &InternetCheck::Reconnect);
}

void InternetCheck::OnStart() { InvokeRepeating(PERIOD, PERIOD, [this] { CheckNetwork(); }); }

void InternetCheck::CheckNetwork() {
    // The loading screen says itself what start-up waits for, with its own
    // retry; a second pop-up with a second button over it would only confuse.
    if (LoginController::instance && LoginController::instance->Loading()) return;
    // A network that returns by itself changes nothing here: the pop-up stays until its button is
    // pressed.
    if (Device::NetworkReachable() || popUpOpen) return;
    LOG_WARN("connection: the network is unreachable");
    if (noInternetPopUp) noInternetPopUp->SetActive(true);
    popUpOpen = true;
    if (EventManager::instance) EventManager::instance->CallNoInternet();
}

void InternetCheck::Reconnect() {
    if (!Device::NetworkReachable()) {
        LOG_INFO("connection: still unreachable");
        return;
    }
    LOG_INFO("connection: reachable again");
    // Clearing the flag lets the next outage open the pop-up and raise the event again.
    popUpOpen = false;
    if (noInternetPopUp) noInternetPopUp->SetActive(false);
}
