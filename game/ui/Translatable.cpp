#include "game/ui/Translatable.h"

#include <charconv>

#include "engine/core/NumberText.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Text.h"
#include "game/core/EventManager.h"
#include "game/ui/LocalizationManager.h"

void Translatable::Configure(const LayoutProps& p) {
    message = p.String("message", message);
    price = p.Number("price", price);
}

void Translatable::OnCreate() {
    tmp = GetComponent<Text>();
    if (message.empty() && tmp) message = tmp->GetText();
    if (EventManager* hub = EventManager::instance) subs.Add(hub->OnLanguageSelected, this, &Translatable::UpdateTexts);
}

void Translatable::OnStart() { UpdateTexts(); }

void Translatable::OnDestroy() { subs.Clear(); }

std::string Translatable::PriceText(float value) {
    // The float's own shortest digits (2.5f, not 2.5 as a double's 17), then
    // written the device's way.
    char digits[32];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto asDouble = NumberText::ParseDouble(std::string_view(digits, static_cast<size_t>(end - digits)),
                                                  NumberCulture::Invariant());
    return NumberText::Shortest(asDouble.value_or(value));
}

void Translatable::UpdateTexts() {
    if (!tmp) return;
    std::string text = Localized(message);
    LocalizationManager::ReplaceAll(text, PRICE_TEXT, PriceText(price) + PRICE_PLACEHOLDER);
    LocalizationManager::ReplaceAll(text, "\\n", "\n");
    tmp->SetText(std::move(text));
}
