#pragma once
// The profile's screens as the screen builder sees them (subsystem
// "profile", after "topbar"): profile.json ("ProfileScreen", the
// statistics) and editprofile.json ("EditProfileScreen", the form with its
// country list and avatar pop-up), both top-level screens that start hidden.
// Each registers with the navigation ("INOUT"; the avatar pop-up
// "POPUPIN"), so `scratch --screen ProfileScreen` opens it. The top bar's
// avatar opens the profile; their back, save and close buttons go back
// through the history.
class ComponentRegistry;
class Object;

namespace ProfileScreens {
void Register(ComponentRegistry& registry);  // ProfileScreen, EditProfile, AvatarSelection, CountryCodeFlagParser, CountriesDropdown
void Wire(Object& root);                     // registers the screen (and its pop-up); the country table's path, under the assets folder
}  // namespace ProfileScreens
