#pragma once
// The presentation's own screens as the screen builder sees them
// (subsystem "settings", after the top bar): audio.json holds the
// AudioManager and its sounds, settings.json the settings screen. Wiring
// links the game's "Win" to the manager and registers the settings screen
// with the navigation as a pop-up.
class ComponentRegistry;
class Object;

namespace SettingsScreens {
void Register(ComponentRegistry& registry);  // AudioManager, AudioScratch, AudioOptions, SettingsScreen
void Wire(Object& root);                     // each of its layouts' roots, built but not yet attached
}  // namespace SettingsScreens
