#pragma once
// A translation manager on its own scene, over the fresh player state and
// hub of a ScopedGameState, made from a table given in the test.
#include <memory>
#include <string>

#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "game/ui/LocalizationManager.h"
#include "tests/support/GameState.h"

struct LocalizationScene {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    LocalizationManager* manager = nullptr;

    // language: the player state's before the manager is made; device: the system's.
    explicit LocalizationScene(const std::string& csv, const std::string& language = "", const std::string& device = "en_US") {
        state.State().language = language;
        manager = scene.CreateObject("Localization")->AddComponent<LocalizationManager>(csv, device);
    }
    std::string Text(const std::string& key) const { return manager->GetLocalizedText(key); }
    void Select(const std::string& code) {   // what the language screen does
        state.State().language = code;
        state.Hub().CallLanguageSelected();
    }
};
