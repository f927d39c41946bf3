#pragma once
// The settings screen (layout settings.json, type "SettingsScreen" on its
// root, with AudioOptions and Terms beside it): the language row, which
// shows the current language's own name and opens "LanguageScreen"; the
// music and effects sliders; the links to the terms of service and privacy
// policy; and the close button. It is a pop-up: it opens over the screen
// that called it (through the navigation), so a card in play stays as it was.
//
// Its buttons are screen links and Terms links in the layout; this
// component keeps the language row's name, "language_name" in the current
// language, up to date.
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class Text;

class SettingsScreen : public Component {
public:
    struct Paths {
        static constexpr const char* LANGUAGE_BUTTON = "Panel/Language/BtnLanguage";
        static constexpr const char* LANGUAGE_NAME = "Panel/Language/BtnLanguage/Text";
        static constexpr const char* TERMS_BUTTON = "Panel/Links/BtnTerms";
        static constexpr const char* PRIVACY_BUTTON = "Panel/Links/BtnPrivacy";
        static constexpr const char* CLOSE_BUTTON = "Panel/BtnClose";
    };
    static constexpr const char* LANGUAGE_NAME_KEY = "language_name";

    Fresh<Text*> languageName{nullptr};

    void ShowLanguage();          // the language name, again (on show and on OnLanguageSelected)

    void OnCreate() override;     // finds the name, listens to language changes
    void OnShow() override;
    void OnDestroy() override;

private:
    Subscriptions subs;
};
