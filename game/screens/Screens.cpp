/*
 * Turns layout files into attached object trees. LoadAll and LoadSubsystem register the component
 * types, make sure the navigation exists, then pass each layout to LoadLayout, which reads,
 * parses, builds, wires and attaches it. A failed layout becomes an error line in Loaded and the
 * loop goes on to the next.
 */
#include "game/screens/Screens.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/anim/MotionComponents.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Object.h"
#include "game/screens/Subsystems.h"
#include "game/ui/NavigationComponents.h"

namespace Screens {

// An empty SCRATCH_ASSETS counts as unset; a value of "/data" gives "/data/layout".
std::string LayoutDir() {
    if (const char* env = std::getenv("SCRATCH_ASSETS"); env && *env) return std::string(env) + "/layout";
    return std::string(SCRATCH_SOURCE_DIR) + "/assets/layout";
}

void RegisterComponents(ComponentRegistry& registry) {
    RegisterMotionComponents(registry);  // the engine's animators, tweens, sounds and scratch surfaces
    for (const Subsystem& s : Subsystems())
        if (s.registerComponents) s.registerComponents(registry);
}

// Every failure leaves through `fail`, before Adopt, so the canvas is untouched. `wire` may be
// null for layouts that need no linking.
Object* LoadLayout(Object& canvas, const std::string& path, void (*wire)(Object&), std::string* error) {
    auto fail = [&](const std::string& message) -> Object* {
        LOG_ERROR("{}", message);
        if (error) *error = message;
        return nullptr;
    };
    std::ifstream in(path, std::ios::binary);
    if (!in) return fail("layout: " + path + ": cannot be read");
    std::ostringstream text;
    text << in.rdbuf();
    std::string why;
    // ParseJson reports bad input through a discarded value and `why`, and comments are allowed in
    // layout files.
    const nlohmann::json doc = ParseJson(text.str(), &why, {.comments = true});
    if (doc.is_discarded()) return fail("layout: " + path + ": not valid JSON: " + why);
    std::unique_ptr<Object> tree;
    try {
        tree = LayoutLoader::Build(doc, path, canvas.GetScene());
    } catch (const LayoutError& e) {
        return fail("layout: " + path + ": " + e.what());
    }
    // Wiring comes before Adopt, so the components find their references set once the tree is
    // attached.
    if (wire) wire(*tree);
    // The canvas takes ownership here; the returned pointer only borrows the object.
    Object* root = canvas.Adopt(std::move(tree));
    LOG_INFO("screens: {} loaded as {}", path, root->Path());
    return root;
}

namespace {
void LoadInto(Loaded& out, Object& canvas, const Subsystem& s, const std::string& layoutDir) {
    for (const std::string& file : s.layouts) {
        std::string error;
        if (Object* root = LoadLayout(canvas, layoutDir + "/" + file, s.wire, &error))
            out.screens.push_back(root);
        else
            out.errors.push_back(error);
    }
}
}  // namespace

Loaded LoadAll(Object& canvas, const std::string& layoutDir) {
    RegisterComponents(ComponentRegistry::Global());
    NavigationComponents::Ensure(canvas);
    Loaded out;
    // Subsystem order matters, as the wiring of a later one can look for objects of an earlier
    // one.
    for (const Subsystem& s : Subsystems()) LoadInto(out, canvas, s, layoutDir);
    return out;
}

Loaded LoadSubsystem(Object& canvas, const std::string& name, const std::string& layoutDir) {
    RegisterComponents(ComponentRegistry::Global());
    NavigationComponents::Ensure(canvas);
    Loaded out;
    for (const Subsystem& s : Subsystems())
        if (s.name == name) LoadInto(out, canvas, s, layoutDir);
    // Without this line an unknown name would return an empty result whose Ok() is true.
    if (out.screens.empty() && out.errors.empty()) out.errors.push_back("screens: no subsystem named \"" + name + "\"");
    return out;
}

}  // namespace Screens
