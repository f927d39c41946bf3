/*
 * Runs the profile form on working copies of the player's data. SetupProfile copies the DAO into
 * the members and widgets on start; gender presses change the working copy, and UpdateProfile
 * gathers the rest from the widgets, writes it all to the DAO and raises the profile event. Until
 * the save press this form leaves the DAO alone. The two pictures go another way: they are copied
 * from the DAO on setup, on each show and on each avatar event, and are not part of the save.
 */
#include "game/ui/EditProfile.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/PlayerPictures.h"
#include "game/ui/CountriesDropdown.h"
#include "platform/analytics/Analytics.h"

namespace {
// Null both when the object is missing and when it lacks the component, so callers need one check.
template <class T>
T* At(const Component& c, const char* path) {
    Object* o = c.Find(path);
    return o ? o->GetComponent<T>() : nullptr;
}

// Lowers a limit but does not raise one, and takes 0 as no limit: with 20 characters allowed, a
// layout's 10 stays, while 0 and 50 become 20.
void Limit(InputField* field, int characters) {
    if (field && (field->characterLimit == 0 || field->characterLimit > characters)) field->characterLimit = characters;
}

void Look(Button* button, const std::string& sprite) {
    if (!button) return;
    if (auto* image = button->GetComponent<Image>()) image->sprite = sprite;
}
}  // namespace

void EditProfile::Configure(const LayoutProps& p) {
    btnGreen = p.String("btnGreen", btnGreen);
    btnGrey = p.String("btnGrey", btnGrey);
}

void EditProfile::OnCreate() {
    playerNameTxt = At<InputField>(*this, Paths::NAME);
    playerAgeTxt = At<InputField>(*this, Paths::AGE);
    playerLocationTxt = At<InputField>(*this, Paths::LOCATION);
    playerCountryTxt = At<Dropdown>(*this, Paths::COUNTRY);
    btnMale = At<Button>(*this, Paths::MALE);
    btnFemale = At<Button>(*this, Paths::FEMALE);
    playerAvatar = Find(Paths::AVATAR);
    playerBorder = Find(Paths::BORDER);
    editProfileScreen = Owner();
    if (!playerNameTxt || !playerAgeTxt || !playerLocationTxt || !playerCountryTxt || !btnMale || !btnFemale ||
        !playerAvatar || !playerBorder)
        LOG_WARN("profile: the form {} lacks a field, the country list, a gender button, the avatar or the border",
                 Owner()->Path());
    Limit(playerNameTxt, NAME_LIMIT);
    Limit(playerAgeTxt, AGE_LIMIT);
    Limit(playerLocationTxt, LOCATION_LIMIT);
    if (btnMale) subs.Add(btnMale->onClick, this, [this] { SelectGender(btnMale); });
    if (btnFemale) subs.Add(btnFemale->onClick, this, [this] { SelectGender(btnFemale); });
    if (auto* save = At<Button>(*this, Paths::SAVE)) subs.Add(save->onClick, this, &EditProfile::UpdateProfile);
    if (EventManager* hub = EventManager::instance) {
        subs.Add(hub->OnUpdateAvatar, this, &EditProfile::UpdateAvatar);
        // One event serves both pictures, so a changed border appears here when OnUpdateAvatar is
        // raised or the form is shown.
        subs.Add(hub->OnUpdateAvatar, this, &EditProfile::UpdateBorder);
    }
}

void EditProfile::OnStart() { SetupProfile(); }

void EditProfile::OnShow() {
    Analytics::Events().LogEvent("screen_view", {{"screen_name", std::string("Edit Profile Screen")}});
    if (auto* fade = editProfileScreen ? editProfileScreen->GetComponent<FadeGroup>() : nullptr) fade->alpha = 1;
    // The text fields are not reloaded here, so showing the form again does not discard unsaved
    // typing.
    UpdateAvatar();
    UpdateBorder();
}

void EditProfile::OnDestroy() { subs.Clear(); }

void EditProfile::SetupProfile() {
    const DAO* dao = DAO::instance;
    if (!dao) return;
    playerName = dao->playerName;
    playerAge = dao->playerAge;
    playerGender = dao->playerGender;
    playerLocation = dao->playerLocation;
    playerCountry = dao->playerCountry;
    playerCountryId = dao->playerCountryId;
    if (playerNameTxt) playerNameTxt->SetTextWithoutNotify(playerName);
    if (playerAgeTxt) playerAgeTxt->SetTextWithoutNotify(playerAge);
    if (playerLocationTxt) playerLocationTxt->SetTextWithoutNotify(playerLocation);
    UpdateAvatar();
    UpdateBorder();
    // Any other stored gender leaves both buttons as they were laid out.
    if (playerGender == "Male") SelectGender(btnMale);
    if (playerGender == "Female") SelectGender(btnFemale);
    if (playerCountryTxt) {
        if (int(playerCountryId) < 0 || int(playerCountryId) >= static_cast<int>(playerCountryTxt->options.size()))
            LOG_WARN("profile: country {} is not in the list of {}; the list shows the nearest", int(playerCountryId),
                     playerCountryTxt->options.size());
        playerCountryTxt->SetValueWithoutNotify(int(playerCountryId));
        playerCountryTxt->RefreshShownValue();
    }
}

void EditProfile::SelectGender(Button* btnSelected) {
    // Both go grey first, so the earlier choice loses its green. A null argument leaves both grey
    // and the gender as it was.
    Look(btnMale, btnGrey);
    Look(btnFemale, btnGrey);
    Look(btnSelected, btnGreen);
    // The object's name is the value saved, and SetupProfile compares it with Male and Female, so
    // renaming a button's object in the layout breaks the restored choice.
    if (btnSelected) playerGender = btnSelected->Owner()->Name();
}

void EditProfile::UpdateProfile() {
    DAO* dao = DAO::instance;
    if (!dao || !EventManager::instance) return;
    // A missing widget leaves its working copy from SetupProfile, which is then written back
    // unchanged.
    if (playerNameTxt) playerName = playerNameTxt->GetText();
    if (playerAgeTxt) playerAge = playerAgeTxt->GetText();
    if (playerLocationTxt) playerLocation = playerLocationTxt->GetText();
    if (playerCountryTxt) {
        // Index 0 stores the fixed key, index 5 of 200 options the text of option 5, and a
        // negative index or 5 of 3 options an empty name.
        const int index = playerCountryTxt->Value();
        playerCountryId = index;
        // Option 0 shows its key in the player's language; the profile keeps the key.
        playerCountry = index == 0 ? std::string(CountriesDropdown::SELECT_COUNTRY)
                        : index > 0 && index < static_cast<int>(playerCountryTxt->options.size())
                            ? playerCountryTxt->options[static_cast<size_t>(index)].text
                            : std::string();
    }
    dao->playerName = playerName;
    dao->playerAge = playerAge;
    dao->playerLocation = playerLocation;
    dao->playerGender = playerGender;
    dao->playerCountry = playerCountry;
    dao->playerCountryId = int(playerCountryId);
    LOG_INFO("profile: saved (country {})", dao->playerCountryId);
    // Raised last, so listeners that read the DAO find the new values.
    EventManager::instance->CallUpdateProfile();
}

void EditProfile::UpdateAvatar() {
    if (DAO::instance) PlayerPictures::Copy(playerAvatar, DAO::instance->playerAvatar);
}

void EditProfile::UpdateBorder() {
    if (DAO::instance) PlayerPictures::Copy(playerBorder, DAO::instance->playerBorder);
}
