#pragma once
// The component types the play subsystem's layouts name (game.json), and
// the shared references its screen wires when it is built.
class ComponentRegistry;
class Object;

namespace PlayComponents {
void Register(ComponentRegistry& registry);   // GameController, AutoScratch, CardIcon, ... by their type names
void Wire(Object& screen);                    // before attaching the game screen: DAO's shared references into it
}  // namespace PlayComponents
