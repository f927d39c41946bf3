#pragma once
// Where the game sets its translation table up: the component types layouts
// may name, and the manager made once per run beside the player state.
#include <string>

class ComponentRegistry;
class LocalizationManager;
class Object;

namespace Localization {
constexpr const char* TABLE = "text/Dictionary.csv";  // under the assets folder

void Register(ComponentRegistry& registry);   // "Translatable", "LanguageScreen"; safe to call again
// The run's manager on `holder` (the game state's object), reading
// assetsDir/TABLE and the device's language; the existing one if there is one.
// Make it before any screen, so it hears a language change first.
LocalizationManager& Start(Object& holder, const std::string& assetsDir);
}  // namespace Localization
