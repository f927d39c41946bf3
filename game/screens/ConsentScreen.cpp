/*
 * Holds back the home screen until the terms are accepted. Init and Accept both end in
 * LoginController::StartGame: Init at once when the stored flag is set, Accept after setting that
 * flag, and both hide this object first.
 */
#include "game/screens/ConsentScreen.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "game/core/GameState.h"
#include "game/screens/LoginController.h"

void ConsentScreen::OnCreate() {
    if (Object* o = Find(Paths::BTN_ACCEPT)) acceptbutton = o->GetComponent<Button>();
    if (acceptbutton)
        acceptSubs.Add(acceptbutton->onClick, this, &ConsentScreen::Accept);
    else
        LOG_ERROR("consent: no accept button at \"{}\"", Paths::BTN_ACCEPT);
}

void ConsentScreen::Init() {
    LoginController* login = LoginController::instance;
    // The returned flag is dropped; only acceptedTerms decides whether the gate shows.
    if (login && login->hooks.adsConsent) (void)login->hooks.adsConsent();
    if (!State().acceptedTerms) {
        Owner()->SetActive(true);
        LOG_INFO("consent: waiting for the player");
        return;
    }
    Owner()->SetActive(false);
    if (login) login->StartGame();
}

void ConsentScreen::Accept() {
    acceptSubs.Clear();  // the button works once
    LOG_INFO("Concent Accepted");
    LoginController* login = LoginController::instance;
    if (login && login->hooks.grantAdsConsent) login->hooks.grantAdsConsent();
    // Set before the event goes out, so whatever the event reaches already reads true.
    State().acceptedTerms = true;
    Hub().CallUpdateTerms();
    Owner()->SetActive(false);
    if (login) login->StartGame();
}
