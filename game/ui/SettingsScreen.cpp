/*
 * Keeps one label showing the current language's name: the text is looked up once, at creation,
 * and filled again on each show and each language change.
 */
#include "game/ui/SettingsScreen.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/core/GameState.h"
#include "game/ui/LocalizationManager.h"

void SettingsScreen::OnCreate() {
    Object* name = Find(Paths::LANGUAGE_NAME);
    languageName = name ? name->GetComponent<Text>() : nullptr;
    if (!languageName) LOG_WARN("settings: {} has no text at \"{}\"", Owner()->Path(), Paths::LANGUAGE_NAME);
    // With no event hub at this moment nothing is subscribed, and only showing refreshes the name.
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &SettingsScreen::ShowLanguage);
}

void SettingsScreen::OnShow() { ShowLanguage(); }
void SettingsScreen::OnDestroy() { subs.Clear(); }

void SettingsScreen::ShowLanguage() {
    if (!languageName) return;
    if (LocalizationManager* table = LocalizationManager::instance)
        languageName->SetText(table->GetLocalizedText(LANGUAGE_NAME_KEY));
}
