#pragma once
// The lobby and the bet tier screen as the screen builder sees them
// (subsystem "lobby", after "play" and before "topbar", which also puts a
// top bar in the lobby): lobby.json (Lobby, LobbyController) and bet.json
// (BetChooseScreen, a BetChoose per tier). Wiring registers both screens with
// the navigation and gives the catalogue what it asks of other subsystems:
// the trusted clock (no game is picked before the time is known) and the
// gems-spent counter of the player's record.
class ComponentRegistry;
class Object;

namespace LobbyScreens {
void Register(ComponentRegistry& registry);   // Lobby, LobbyController, BetChooseScreen, BetChoose
void Wire(Object& root);                      // each layout's root, built but not yet attached
}  // namespace LobbyScreens
