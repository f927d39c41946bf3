#pragma once
// The profile's screens as the screen builder sees them (subsystem
// "profile", after "topbar"): profile.json ("ProfileScreen", the
// statistics) and editprofile.json ("EditProfileScreen", the form with its
// country list and avatar pop-up), both top-level screens that start hidden.
// The top bar's avatar opens the profile.
class ComponentRegistry;
class Object;

namespace ProfileScreens {
void Register(ComponentRegistry& registry);  // ProfileScreen, EditProfile, AvatarSelection, CountryCodeFlagParser, CountriesDropdown
void Wire(Object& root);                     // the country table's path, under the assets folder
}  // namespace ProfileScreens
