#pragma once
// The e-mail registration form: validates the typed address and password
// and stores nothing. The address pattern is read by PCRE2, which takes
// it as written (\w in Unicode, \z as the very end of the text).
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class InputField;

class RegisterMyEmail : public Component {
public:
    RegisterMyEmail() = default;

    static constexpr const char* MatchEmailPattern =
        R"(^[\w!#$%&'*+\-/=?\^_`{|}~]+(\.[\w!#$%&'*+\-/=?\^_`{|}~]+)*@((([\-\w]+\.)+[a-zA-Z]{2,4})|(([0-9]{1,3}\.){3}[0-9]{1,3}))\z)";

    Fresh<InputField*> inputemail{nullptr};     // the address field
    Fresh<InputField*> inputpassword{nullptr};  // the password field
    Fresh<Button*> savebutton{nullptr};         // bound to ClickSave when the form first runs

    void OnCreate() override;             // unset fields from the children "InputEmail", "InputPassword", "BtnSave"
    void OnStart() override;              // binds ClickSave

    void ClickSave();                     // logs the typed address and validates it; the result is not used
    static bool SaveEmail(const std::string& email);        // present and matching MatchEmailPattern to its end
    static bool SavePassword(const std::string& password);  // any present text
    void FeedBackError() {}               // no feedback yet

private:
    Subscriptions subs;                   // the save button's listener
};
