/*
 * Registers the profile's component types and, for each layout root before it is attached, enters
 * the screen in the navigation and completes the path of its country table.
 */
#include "game/screens/ProfileScreens.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/progression/ProfileScreen.h"
#include "game/screens/StandaloneGame.h"
#include "game/ui/AvatarSelection.h"
#include "game/ui/CountriesDropdown.h"
#include "game/ui/CountryCodeFlagParser.h"
#include "game/ui/EditProfile.h"
#include "game/ui/ScreenTransitionManager.h"

namespace ProfileScreens {

namespace {
constexpr const char* AVATAR_POPUP = "PopUps/AvatarPopUp";
}  // namespace

void Register(ComponentRegistry& r) {
    r.Register<ProfileScreen>("ProfileScreen");
    r.Register<EditProfile>("EditProfile");
    r.Register<AvatarSelection>("AvatarSelection");
    r.Register<CountryCodeFlagParser>("CountryCodeFlagParser");
    r.Register<CountriesDropdown>("CountriesDropdown");
}

void Wire(Object& root) {
    // Both screens are entered from another (the top bar's avatar, the
    // profile's edit button), so their back buttons follow the history.
    ScreenTransitionManager::Register(root, "INOUT");
    // Wire runs on each profile layout, and a root without this pop-up is simply skipped.
    if (Object* popUp = root.Find(AVATAR_POPUP)) ScreenTransitionManager::Register(*popUp, "POPUPIN");
    // A relative path is put under the assets folder: "flags.csv" becomes the folder plus
    // "/flags.csv". A path starting with '/' is left alone, and so is an empty one, which would
    // otherwise name the folder itself.
    if (auto* parser = root.GetComponent<CountryCodeFlagParser>())
        if (!parser->countryCodeCSV.empty() && parser->countryCodeCSV.front() != '/')
            parser->countryCodeCSV = StandaloneGame::AssetsDir() + "/" + parser->countryCodeCSV;
}

}  // namespace ProfileScreens
