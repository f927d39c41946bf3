#pragma once
// The top bar as the screen builder sees it (subsystem "topbar", after
// "rewards"): topbar.json holds the bar (a TopMenu); wiring moves it into the
// game screen's attach point "Top/TopBarSlot", so it is created there with
// the player state in place, and its avatar images become the player
// state's (DAO::playerAvatar, DAO::playerBorder). Without a game screen it stays under its own
// root.
#include "game/progression/TopMenu.h"

class ComponentRegistry;
class Object;

namespace TopBar {
inline constexpr const char* SLOT = "Top/TopBarSlot";
inline constexpr const char* MENU = "TopMenu";   // the bar's object in topbar.json, and in the slot
inline constexpr const char* AVATAR = TopMenu::Paths::AVATAR;  // under MENU: DAO::playerAvatar once wired
inline constexpr const char* BORDER = TopMenu::Paths::BORDER;  // under MENU: DAO::playerBorder once wired

void Register(ComponentRegistry& registry);  // TopMenu
void Wire(Object& root);                     // topbar.json's root, built but not yet attached
}  // namespace TopBar
