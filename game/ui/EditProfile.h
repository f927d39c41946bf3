#pragma once
// The profile form ("EditProfileScreen"): name, age, location, gender and
// country, with the avatar and its border as the player state shows them.
// The form is filled once per life (SetupProfile), so a later opening keeps
// whatever the fields hold, unsaved edits included. Saving (UpdateProfile)
// copies the form into the player state and raises OnUpdateProfile (the
// cloud sync stores it); the fields are kept as typed, within their
// character limits (NAME_LIMIT, AGE_LIMIT, LOCATION_LIMIT), which bound
// what the record receives.
//
// Children of its object: "Form/Name", "Form/Age", "Form/Location" (input
// fields), "Form/Country" (the country Dropdown), "Form/Gender/Male" and
// "Form/Gender/Female" (buttons with an Image), "Form/BtnSave" (Button),
// "Avatar/Picture" and "Avatar/Border" (images). btnGreen and btnGrey are the
// sprites of a selected and an unselected gender button.
#include <string>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class Dropdown;
class InputField;
class LayoutProps;

class EditProfile : public Component {
public:
    EditProfile() = default;

    struct Paths {
        static constexpr const char* NAME = "Form/Name";
        static constexpr const char* AGE = "Form/Age";
        static constexpr const char* LOCATION = "Form/Location";
        static constexpr const char* COUNTRY = "Form/Country";
        static constexpr const char* MALE = "Form/Gender/Male";
        static constexpr const char* FEMALE = "Form/Gender/Female";
        static constexpr const char* SAVE = "Form/BtnSave";
        static constexpr const char* AVATAR = "Avatar/Picture";
        static constexpr const char* BORDER = "Avatar/Border";
    };
    static constexpr int NAME_LIMIT = 20;       // characters
    static constexpr int AGE_LIMIT = 10;
    static constexpr int LOCATION_LIMIT = 40;

    Fresh<InputField*> playerNameTxt{nullptr}, playerAgeTxt{nullptr}, playerLocationTxt{nullptr};
    Fresh<Dropdown*> playerCountryTxt{nullptr};
    Fresh<Button*> btnMale{nullptr}, btnFemale{nullptr};
    std::string btnGreen = "uiAtlas/Button_Green";   // a selected gender button's picture
    std::string btnGrey = "uiAtlas/Button_Grey";     // an unselected one's
    Fresh<Object*> playerAvatar{nullptr}, playerBorder{nullptr};
    std::string playerName, playerAge, playerGender, playerLocation, playerCountry;  // the form's working copy
    Fresh<int> playerCountryId{0};
    Fresh<Object*> editProfileScreen{nullptr};       // this object: made fully opaque when shown

    void SetupProfile();                   // fills the form from the player state (once, when the form first runs)
    void UpdateProfile();                  // the save button: the form into the player state, then OnUpdateProfile
    void SelectGender(Button* btnSelected);  // a gender button: its look and the working gender ("Male" / "Female")
    void UpdateAvatar();                   // OnUpdateAvatar: the player state's avatar picture
    void UpdateBorder();                   // OnUpdateAvatar: the player state's border picture

    void Configure(const LayoutProps& p);  // "btnGreen", "btnGrey": sprites
    void OnCreate() override;              // binds, subscribes to OnUpdateAvatar
    void OnStart() override;               // SetupProfile
    void OnShow() override;                // "screen_view", full opacity, the pictures
    void OnDestroy() override;

private:
    Subscriptions subs;
};
