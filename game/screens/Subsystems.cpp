/*
 * Holds the table that the screen builder walks to register component types, load layouts and wire
 * the finished screens. The order of entries matters: it is the loading order, and screens loaded
 * later are drawn above earlier ones. Some entries have no layouts or no wire function, so code
 * using the table has to accept an empty list and a null pointer.
 */
#include "game/screens/Subsystems.h"

#include "game/cloud/AccountScreens.h"
#include "game/daily/DailyComponents.h"
#include "game/monetisation/Monetisation.h"
#include "game/play/PlayComponents.h"
#include "game/progression/TopBar.h"
#include "game/screens/DailyLayer.h"
#include "game/screens/LobbyScreens.h"
#include "game/screens/PlayerStart.h"
#include "game/screens/ProfileScreens.h"
#include "game/screens/RewardScreens.h"
#include "game/screens/SettingsScreens.h"
#include "game/ui/Localization.h"
#include "game/ui/NavigationComponents.h"

const std::vector<Subsystem>& Subsystems() {
    // Built on the first call and kept for the life of the program, so callers may hold the
    // returned reference. Entries that leave out the last value get a null wire.
    static const std::vector<Subsystem> list = {
        {"navigation", &NavigationComponents::Register, {}},
        // Its one layout is loaded alone, before the others, by PlayerStart::Begin.
        {"startup", &PlayerStart::Register, {}, nullptr},
        {"play", &PlayComponents::Register, {"game.json"}, &PlayComponents::Wire},
        {"lobby", &LobbyScreens::Register, {"lobby.json", "bet.json"}, &LobbyScreens::Wire},
        {"rewards", &RewardScreens::Register, {"rewards.json"}, &RewardScreens::Wire},
        {"topbar", &TopBar::Register, {"topbar.json"}, &TopBar::Wire},
        {"daily", &DailyComponents::Register, {"daily.json"}, &DailyLayer::Wire},
        {"profile", &ProfileScreens::Register, {"profile.json", "editprofile.json"}, &ProfileScreens::Wire},
        {"account", &AccountScreens::Register, {"account.json"}, &AccountScreens::Wire},
        {"settings", &SettingsScreens::Register, {"audio.json", "settings.json"}, &SettingsScreens::Wire},
        // After the settings: the language choice opens over them, so it is drawn above them.
        {"localization", &Localization::Register, {"language.json"}},
        {"monetisation", &Monetisation::Register, {"shop.json", "sandbox.json"}, &Monetisation::Wire},
    };
    return list;
}
