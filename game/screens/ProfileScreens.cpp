#include "game/screens/ProfileScreens.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/progression/ProfileScreen.h"
#include "game/screens/StandaloneGame.h"
#include "game/ui/AvatarSelection.h"
#include "game/ui/CountriesDropdown.h"
#include "game/ui/CountryCodeFlagParser.h"
#include "game/ui/EditProfile.h"

namespace ProfileScreens {

void Register(ComponentRegistry& r) {
    r.Register<ProfileScreen>("ProfileScreen");
    r.Register<EditProfile>("EditProfile");
    r.Register<AvatarSelection>("AvatarSelection");
    r.Register<CountryCodeFlagParser>("CountryCodeFlagParser");
    r.Register<CountriesDropdown>("CountriesDropdown");
}

void Wire(Object& root) {
    if (auto* parser = root.GetComponent<CountryCodeFlagParser>())
        if (!parser->countryCodeCSV.empty() && parser->countryCodeCSV.front() != '/')
            parser->countryCodeCSV = StandaloneGame::AssetsDir() + "/" + parser->countryCodeCSV;
}

}  // namespace ProfileScreens
