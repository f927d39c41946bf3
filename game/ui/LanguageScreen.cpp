/*
 * Shows the language choice and applies the player's pick. Configure only stores codes and paths;
 * OnCreate later resolves them to objects and subscribes to the buttons, so it must run second. A
 * press goes through SelectLanguage, which writes the code to the player state and raises the
 * hub's signal. The check marks are drawn from the player state rather than from the button
 * pressed, and the labels come from LocalizationManager. Both are redrawn each time the screen is
 * shown.
 */
#include "game/ui/LanguageScreen.h"

#include "engine/core/Log.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Text.h"
#include "game/core/GameState.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenTransitionManager.h"

void LanguageScreen::Configure(const LayoutProps& p) {
    closePath = p.String("close", closePath);
    const nlohmann::json* list = p.Raw("languages");
    // Without a "languages" property the list already held stays; it is cleared only once a new
    // one is given.
    if (!list) return;
    if (!list->is_array()) p.Fail("languages", "must be an array of {\"name\", \"btn\", \"checkmark\", \"label\"}");
    languages.clear();
    for (const nlohmann::json& entry : *list) {
        auto field = [&](const char* key) -> std::string {
            // An entry that is not an object has no fields, so every key reads as empty and the
            // name check below reports it.
            const auto it = entry.is_object() ? entry.find(key) : entry.end();
            if (it == entry.end()) return {};
            if (!it->is_string()) p.Fail("languages", std::string("entry field \"") + key + "\" must be a string");
            return it->get<std::string>();
        };
        if (!entry.is_object() || field("name").empty())
            p.Fail("languages", "every entry needs a \"name\" (a language code)");
        languages.push_back({field("name"), field("btn"), field("checkmark"), field("label")});
    }
}

void LanguageScreen::OnCreate() {
    auto part = [this](const std::string& path, const std::string& what) -> Object* {
        if (path.empty()) return nullptr;
        Object* o = Find(path);
        if (!o) LOG_WARN("language: {} has no {} at \"{}\"", Owner()->Path(), what, path);
        return o;
    };
    for (Language& l : languages) {
        // The code is copied into the handler, since the press comes long after this loop has
        // ended.
        const std::string code = l.name;
        if (Object* o = part(l.btnPath, "button")) l.btn = o->GetComponent<Button>();
        if (l.btn) subs.Add(l.btn->onClick, this, [this, code] { SelectLanguage(code); });
        l.checkmark = part(l.checkmarkPath, "check mark");
    }
    if (Object* o = part(closePath, "close button"))
        if (auto* close = o->GetComponent<Button>()) subs.Add(close->onClick, this, [this] { Close(); });
    ShowNames();
    ShowCheckmarks();
}

void LanguageScreen::Close() {
    // Opened through the navigation, it leaves through it too: hidden behind its back, the
    // navigation would still take it for the screen shown, and the next close would reopen it.
    ScreenTransitionManager* navigation = ScreenTransitionManager::instance;
    // With no next screen, "POPUPOUT" returns to the last history entry; if there is none, the
    // navigation logs it and this screen stays.
    if (navigation && navigation->currentscreen == Owner()) navigation->StartTransition(nullptr, "POPUPOUT");
    else Owner()->SetActive(false);
}

void LanguageScreen::OnShow() {
    ShowNames();
    ShowCheckmarks();
}

void LanguageScreen::OnDestroy() { subs.Clear(); }

void LanguageScreen::ShowNames() {
    LocalizationManager* manager = LocalizationManager::instance;
    if (!manager) return;
    const std::vector<std::string> names = manager->GetLanguagesNames();
    for (const Language& l : languages) {
        const int index = manager->GetLanguageIndex(l.name);
        Object* label = l.labelPath.empty() ? nullptr : Find(l.labelPath);
        Text* text = label ? label->GetComponent<Text>() : nullptr;
        // Names and indexes share the order in which the manager added its languages. A negative
        // index (unsupported code) or an empty name leaves the label's own text in place.
        if (text && index >= 0 && !names[static_cast<size_t>(index)].empty()) text->SetText(names[static_cast<size_t>(index)]);
    }
}

void LanguageScreen::ShowCheckmarks() {
    for (const Language& l : languages)
        if (l.checkmark) l.checkmark->SetActive(false);
    const std::string& current = State().language;
    for (const Language& l : languages)
        if (l.checkmark && l.name == current) l.checkmark->SetActive(true);
}

void LanguageScreen::SelectLanguage(const std::string& code) {
    State().language = code;
    // The code must be stored before this call: LocalizationManager::UpdateLanguage reads it from
    // the player state when the signal arrives.
    Hub().CallLanguageSelected();
    ShowCheckmarks();
}
