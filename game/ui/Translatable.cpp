/*
 * Keeps the key in message and rebuilds the shown text from it each time, so a language change
 * still finds the markers that the last showing replaced.
 */
#include "game/ui/Translatable.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/core/EventManager.h"
#include "game/core/FormatNumber.h"
#include "game/ui/LocalizationManager.h"

void Translatable::Configure(const LayoutProps& p) {
    message = p.String("message", message);
    price = p.Number("price", price);
}

void Translatable::OnCreate() {
    tmp = GetComponent<Text>();
    // Has to happen before the first UpdateTexts, which overwrites the wording that serves as the
    // key.
    if (message.empty() && tmp) message = tmp->GetText();
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &Translatable::UpdateTexts);
}

void Translatable::OnStart() { UpdateTexts(); }

void Translatable::OnDestroy() { subs.Clear(); }

std::string Translatable::PriceText(float value) { return FormatNumber::Shortest(value); }

void Translatable::UpdateTexts() {
    if (!tmp) return;
    std::string text = Localized(message);
    // PRICE_TEXT is the marker searched for, PRICE_PLACEHOLDER the icon put after the number: at
    // 2.5, "Pay PRICE_PLACEHOLDER" becomes "Pay 2.5" and the icon.
    LocalizationManager::ReplaceAll(text, PRICE_TEXT, PriceText(price) + PRICE_PLACEHOLDER);
    LocalizationManager::ReplaceAll(text, "\\n", "\n");
    tmp->SetText(std::move(text));
}
