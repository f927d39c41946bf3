/*
 * Registers the sound and settings component types, enters the settings screen in the navigation
 * and points the play code's sound link at the AudioManager.
 */
#include "game/screens/SettingsScreens.h"

#include "engine/layout/ComponentRegistry.h"
#include "engine/scene/Object.h"
#include "game/play/PlayLinks.h"
#include "game/ui/AudioManager.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/AudioScratch.h"
#include "game/ui/ScreenTransitionManager.h"
#include "game/ui/SettingsScreen.h"

namespace SettingsScreens {

void Register(ComponentRegistry& r) {
    r.Register<AudioManager>("AudioManager");
    r.Register<AudioScratch>("AudioScratch");
    r.Register<AudioOptions>("AudioOptions");
    r.Register<SettingsScreen>("SettingsScreen");
}

void Wire(Object& root) {
    if (root.GetComponent<SettingsScreen>()) ScreenTransitionManager::Register(root, "POPUPIN");
    // Set again for each root, with the same effect. The manager is looked up at each call, so the
    // link can be made before it exists, and a sound asked for without one is dropped.
    PlayLinks::Get().playSound = [](const std::string& sound) {
        if (AudioManager::instance) AudioManager::instance->Play(sound);
    };
}

}  // namespace SettingsScreens
