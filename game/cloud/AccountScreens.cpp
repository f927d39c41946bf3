/*
 * Drives the account pop-ups: a button whose face follows AuthManager::googlesignin, a deletion
 * dialog, and an e-mail panel whose press does nothing yet. The button's face is rebuilt shortly
 * after each show, so a sign-in that completes while the screen is open changes it at the next
 * show. Sign-in and deletion are handed to AuthManager and its start-up chain, and the dialog
 * hears back through a callback that it treats as a failure.
 */
#include "game/cloud/AccountScreens.h"

#include <memory>

#include "engine/core/Log.h"
#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/LoginSteps.h"
#include "game/cloud/RegisterMyEmail.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenLinkTransition.h"
#include "game/ui/ScreenTransitionManager.h"

void SignWIthGoogleButton::Configure(const LayoutProps& p) {
    deletePath = p.String("delete", deletePath);
    backPath = p.String("back", backPath);
}

void SignWIthGoogleButton::OnCreate() {
    savebutton = GetComponent<Button>();
    if (Object* o = Find("Text")) txtbtn = o->GetComponent<Text>();
    logo = Find("Logo");
}

void SignWIthGoogleButton::OnShow() {
    Object* root = Canvas::RootOf(*Owner());
    // Both objects lie outside this one, so they are looked up from the canvas root. Once found
    // they are kept; a missing one is searched for again at each show.
    if (!TelaDeleteAccount) TelaDeleteAccount = root->Find(deletePath);
    if (!btnvoltar)
        if (Object* back = root->Find(backPath)) btnvoltar = back->GetComponent<ScreenLinkTransition>();
    if (!TelaDeleteAccount || !btnvoltar)
        LOG_WARN("account: no deletion pop-up \"{}\" or back button \"{}\" under {}", deletePath, backPath, root->Path());
    Invoke(SETUP_DELAY, [this] { Mysetup(); });
}

void SignWIthGoogleButton::Mysetup() {
    const bool signedIn = AuthManager::instance && AuthManager::instance->googlesignin;
    auto* link = GetComponent<ScreenLinkTransition>();
    auto* image = GetComponent<Image>();
    bool ok = false;
    // This runs again after every show. Without the clear, ClickMe would be bound once more each
    // time, and it would stay bound on the delete face.
    clickSubs.Clear();
    deleteFace = signedIn;
    if (signedIn) {
        if (txtbtn) txtbtn->SetText(Localized(DELETE_LABEL));
        if (image) image->color = LayoutProps::ParseColor(nlohmann::json(DELETE_COLOR), ok);
        // An earlier sign-in face may have destroyed the link, so it is added back when absent.
        if (!link) link = Owner()->AddComponent<ScreenLinkTransition>();
        link->next = TelaDeleteAccount;
        link->typetransition = "POPUPIN";
        if (logo) logo->SetActive(false);
        return;
    }
    if (savebutton) clickSubs.Add(savebutton->onClick, this, &SignWIthGoogleButton::ClickMe);
    if (txtbtn) txtbtn->SetText(Localized(SIGN_IN_LABEL));
    if (image) image->color = Color::White();
    if (logo) logo->SetActive(true);
    if (link) link->Destroy();  // a press signs in instead of moving
}

void SignWIthGoogleButton::ClickMe() {
    LOG_INFO("SignWithGoogleButton / Clickme");
    AuthManager* auth = AuthManager::instance;
    if (!auth || auth->googlesignin) return;
    LOG_INFO("ID antes de logar: {}", auth->GetUserId());
    auth->SignWithGoogle();
    // Back at once; the sign-in reports on its own.
    if (btnvoltar) btnvoltar->MakeTransition();
}

void DeleteUserScreen::OnStart() {
    if (!deleteuser)
        if (Object* o = Find("Panel/BtnDelete")) deleteuser = o->GetComponent<Button>();
    if (!message)
        if (Object* o = Find("Panel/Message")) message = o->GetComponent<Text>();
    if (message) warning = message->GetText();
    if (deleteuser) subs.Add(deleteuser->onClick, this, &DeleteUserScreen::DeleteMyUser);
    else LOG_ERROR("account: the deletion pop-up has no Panel/BtnDelete");
}

void DeleteUserScreen::OnShow() {
    if (failed && message) message->SetText(warning);
    failed = false;
    if (deleteuser) deleteuser->SetInteractable(true);
}

void DeleteUserScreen::DeleteMyUser() {
    AuthManager* auth = AuthManager::instance;
    // Without the chain there is nothing to wait for, so the failure is shown at once, before the
    // button is disabled.
    if (!auth || !auth->login) {
        LOG_ERROR("account: no start-up chain to delete the account through");
        DeletionFailed();
        return;
    }
    // One deletion at a time: the button waits for the answer.
    if (deleteuser) deleteuser->SetInteractable(false);
    // Made on the first press and then kept, because replacing it would expire the guard of an
    // answer still on its way.
    if (!alive) alive = std::make_shared<bool>(true);
    // The lambda holds only a weak reference; a shared one would keep the guard alive by itself
    // and the check inside would always pass.
    auth->login->ResetScene([this, still = std::weak_ptr<bool>(alive)] {
        if (still.lock()) DeletionFailed();  // the pop-up may be gone by the answer
    });
}

void DeleteUserScreen::DeletionFailed() {
    failed = true;
    if (message) message->SetText(Localized(FAILED_TEXT));
    if (deleteuser) deleteuser->SetInteractable(true);
}

void AccountPopup::OnStart() {
    if (!email)
        if (Object* o = Find("EmailLogin/BtnEmail")) email = o->GetComponent<Button>();
    email_login = Find("EmailLogin");
    email_logout = Find("EmailLogout");
    // Without the button nothing is bound, and email_logout keeps the state the layout gave it.
    if (!email) return;
    subs.Add(email->onClick, this, &AccountPopup::EmailRegistration);
    if (email_logout) email_logout->SetActive(false);
}

namespace AccountScreens {

void Register(ComponentRegistry& r) {
    r.Register<SignWIthGoogleButton>("SignWIthGoogleButton");
    r.Register<DeleteUserScreen>("DeleteUserScreen");
    r.Register<AccountPopup>("AccountPopup");
    r.Register<RegisterMyEmail>("RegisterMyEmail");
}

void Wire(Object& root) {
    // A pop-up that the layout lacks is skipped.
    for (const char* popup : {"AccountScreen", "DeleteAccount"})
        if (Object* o = root.Find(popup)) ScreenTransitionManager::Register(*o, "POPUPIN");
}

}  // namespace AccountScreens
