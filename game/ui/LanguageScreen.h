#pragma once
// The language choice: one button per language, a check mark on the one in
// use, and a close button. Each button's label shows its language's own
// name ("language_name" of that language), so a player who cannot read the
// current language still finds theirs. In a layout:
//
//     {"type": "LanguageScreen", "close": "Panel/BtnClose", "languages": [
//         {"name": "pt_br", "btn": "Panel/PtBr", "checkmark": "Panel/PtBr/Check", "label": "Panel/PtBr/Label"}, ...]}
//
// Paths are from the screen's object; a missing one is logged and that part
// left out. Reached by its registered name "LanguageScreen".
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Button;
class LayoutProps;
class Object;

class LanguageScreen : public Component {
public:
    static constexpr const char* NAME = "LanguageScreen";  // its type name and its screen object's name

    struct Language {
        std::string name;                  // a language code: "pt_br"
        std::string btnPath, checkmarkPath, labelPath;
        Fresh<Button*> btn{nullptr};       // its button
        Fresh<Object*> checkmark{nullptr}; // shown while it is the language in use
    };
    std::vector<Language> languages;
    std::string closePath;                 // the close button: Close()

    void Configure(const LayoutProps& p);  // "languages" (above), "close"
    void OnCreate() override;              // finds the parts, wires the buttons, shows the check mark
    void OnShow() override;                // check marks and names again: the language may have changed meanwhile
    void OnDestroy() override;

    void Close();                          // back to the screen beneath through the navigation when it is the one shown; else just hidden
    void SelectLanguage(const std::string& code);  // the player state's language, OnLanguageSelected, check marks
    void ShowCheckmarks();                 // every mark hidden, then the player state's language's shown

private:
    void ShowNames();
    Subscriptions subs;
};
