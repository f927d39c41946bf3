#pragma once
// Builds the interface from the layout files: every subsystem's component
// types are registered, the navigation is made (so each screen can register
// with it as it is wired), then each layout is built detached, wired (shared
// references into the player state) and attached under the canvas, so the
// components find everything in place when they are created. A layout that
// cannot be loaded is logged with its file and object and attaches nothing.
#include <string>
#include <vector>

class ComponentRegistry;
class Object;

namespace Screens {
std::string LayoutDir();                                        // $SCRATCH_ASSETS/layout, else the source tree's assets/layout
void RegisterComponents(ComponentRegistry& registry);           // the engine's motion components, then every subsystem's; safe to call again

struct Loaded {
    std::vector<Object*> screens;                               // the attached roots, in loading order
    std::vector<std::string> errors;                            // one line per layout that failed
    bool Ok() const { return errors.empty(); }
};
// Every subsystem's layouts (registering their components first).
Loaded LoadAll(Object& canvas, const std::string& layoutDir = LayoutDir());
// One subsystem's layouts only, by its name ("play").
Loaded LoadSubsystem(Object& canvas, const std::string& name, const std::string& layoutDir = LayoutDir());
// One layout file of a subsystem, wired by that subsystem; null (and a log line, and *error) on failure.
Object* LoadLayout(Object& canvas, const std::string& path, void (*wire)(Object&), std::string* error = nullptr);
}  // namespace Screens
