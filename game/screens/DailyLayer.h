#pragma once
// The daily layout as the screen builder sees it (subsystem "daily", after
// "play"): daily.json is wired by the daily features, then its always-shown
// DAILY button moves into the game screen's placeholder "DailyButton",
// drawn before the screen's pop-ups and overlays, so each of them covers it
// and it hides with the game screen. The menu and the daily screens stay
// under the layout's own root, above the game screen. Without a game screen
// the button stays under that root.
class Object;

namespace DailyLayer {
inline constexpr const char* SLOT = "DailyButton";   // the game screen's placeholder
inline constexpr const char* BUTTON = "BtnDaily";    // daily.json's button, and in the slot

void Wire(Object& root);                             // daily.json's root, built but not yet attached
}  // namespace DailyLayer
