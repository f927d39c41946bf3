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
#include <memory>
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

    std::string deletePath = "Account/DeleteAccount";                  // from the canvas: TelaDeleteAccount
    std::string backPath = "Account/AccountScreen/Panel/BtnClose";     // from the canvas: btnvoltar's object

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

// A deletion that fails (offline, say) leaves the game running and says so
// in the pop-up's message, with the delete button pressable again.
class DeleteUserScreen : public Component {
public:
    static constexpr const char* FAILED_TEXT = "Your account could not be deleted. Check the connection and try again.";

    Fresh<Button*> deleteuser{nullptr};                         // "Panel/BtnDelete"
    Fresh<Text*> message{nullptr};                              // "Panel/Message"
    void OnStart() override;                                    // binds DeleteMyUser
    void OnShow() override;                                     // the warning again, the button pressable
    void DeleteMyUser();                                        // ResetScene of the start-up chain; the button waits for its answer
    void DeletionFailed();                                      // FAILED_TEXT in the message, the button back

    bool Failed() const { return failed; }                      // the message says the last deletion failed

private:
    Subscriptions subs;
    Fresh<std::string> warning;                                 // the layout's message, shown before a press
    Fresh<bool> failed{false};
    Fresh<std::shared_ptr<bool>> alive;                         // the answer's guard: gone with the pop-up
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
