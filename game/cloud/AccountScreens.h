#pragma once
// The account corner: the button that upgrades an anonymous player to a
// game-services account, or, once that is done, leads to deleting the
// account; the deletion pop-up; the e-mail pop-up (its buttons validate and
// store nothing). Deleting goes through the start-up chain's ResetScene
// (LoginSteps), which removes the records, then the authentication account,
// and quits once that succeeded.
//
// On assets/layout/account.json: SignWIthGoogleButton on
// "AccountScreen/Panel/BtnGoogle", AccountPopup on "AccountScreen/Panel/Email",
// DeleteUserScreen on the "DeleteAccount" pop-up.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"
#include "engine/scene/Singleton.h"

class Button;
class Image;
class LayoutProps;
class ScreenLinkTransition;
class Text;

class SignWIthGoogleButton : public Singleton<SignWIthGoogleButton> {
public:
    static constexpr double SETUP_DELAY = 0.1;                  // Mysetup after each show
    static constexpr const char* DELETE_COLOR = "#FF0026";
    static constexpr const char* SIGN_IN_LABEL = "Sign in with game services";
    static constexpr const char* DELETE_LABEL = "Delete my account";

    std::string deletePath = "DeleteAccount";                   // from the canvas: TelaDeleteAccount
    std::string backPath = "AccountScreen/Panel/BtnClose";      // from the canvas: btnvoltar's object

    Fresh<Button*> savebutton{nullptr};                         // this object's button
    Fresh<Text*> txtbtn{nullptr};                               // "Text"
    Fresh<Object*> logo{nullptr};                               // "Logo"
    Fresh<Object*> TelaDeleteAccount{nullptr};                  // the deletion pop-up
    Fresh<ScreenLinkTransition*> btnvoltar{nullptr};            // back to the screen beneath

    void Configure(const LayoutProps& p);                       // "delete", "back"
    void OnCreate() override;
    void OnShow() override;                                     // Mysetup SETUP_DELAY seconds later
    void Mysetup();                                             // the face for AuthManager.googlesignin
    void ClickMe();                                             // the sign-in face's press: sign-in starts, back at once

    bool DeleteFace() const { return deleteFace; }              // the button leads to the deletion pop-up

private:
    Subscriptions clickSubs;
    Fresh<bool> deleteFace{false};
};

class DeleteUserScreen : public Component {
public:
    Fresh<Button*> deleteuser{nullptr};                         // "Panel/BtnDelete"
    void OnStart() override;                                    // binds DeleteMyUser
    void DeleteMyUser();                                        // ResetScene of the start-up chain

private:
    Subscriptions subs;
};

class AccountPopup : public Component {
public:
    Fresh<Button*> email{nullptr};                              // "EmailLogin/BtnEmail"
    Fresh<Object*> email_login{nullptr};                        // "EmailLogin"
    Fresh<Object*> email_logout{nullptr};                       // "EmailLogout"
    void OnStart() override;                                    // binds EmailRegistration, hides email_logout
    void EmailRegistration() {}                                 // e-mail accounts are not offered yet

private:
    Subscriptions subs;
};

class ComponentRegistry;
class Object;

// The account subsystem as the screen builder sees it: account.json.
namespace AccountScreens {
void Register(ComponentRegistry& registry);   // SignWIthGoogleButton, DeleteUserScreen, AccountPopup, RegisterMyEmail
void Wire(Object& root);                      // both pop-ups registered with the navigation ("POPUPIN")
}  // namespace AccountScreens
