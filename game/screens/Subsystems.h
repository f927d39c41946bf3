#pragma once
// The game's subsystems as the screen builder sees them: which component
// types each registers for its layouts, which layout files it owns, and
// what it wires into the player state when its screens are built. The
// list is in Subsystems.cpp, one entry per subsystem, in loading order; a
// subsystem adds its screens by adding its entry there.
#include <string>
#include <vector>

class ComponentRegistry;
class Object;

struct Subsystem {
    std::string name;                                   // "play", for diagnostics
    void (*registerComponents)(ComponentRegistry&);     // its component types, by layout type name
    std::vector<std::string> layouts;                   // assets/layout/<file>, loaded in this order under the canvas
    void (*wire)(Object& screen) = nullptr;             // each of its screens, built but not yet attached (may be null)
};

const std::vector<Subsystem>& Subsystems();
