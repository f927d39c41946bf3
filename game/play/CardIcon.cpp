/*
 * Finds the parts of a card icon once, at creation, and lets the setters write through the kept
 * pointers. A missing picture or text is logged once and its setter then does nothing, so the rest
 * of the icon still works.
 */
#include "game/play/CardIcon.h"

#include "engine/core/Log.h"
#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

void CardIcon::OnCreate() {
    Object* iconObject = Find(ICON_PATH);
    Object* valueObject = Find(VALUE_PATH);
    icon = iconObject ? iconObject->GetComponent<Image>() : nullptr;
    prizeValue = valueObject ? valueObject->GetComponent<Text>() : nullptr;
    fade = Owner()->GetComponent<FadeGroup>();
    // Adds the group when the object has none, so Fade() does not depend on the layout.
    if (!fade) fade = Owner()->AddComponent<FadeGroup>();
    if (!icon || !prizeValue)
        LOG_WARN("play: card icon \"{}\" lacks its \"{}\" image or \"{}\" text", Owner()->Path(), ICON_PATH, VALUE_PATH);
}

void CardIcon::SetIcon(const std::string& sprite) {
    if (icon) icon->sprite = sprite;
}

void CardIcon::SetValue(const std::string& text) {
    if (!prizeValue) return;
    // Amounts never wrap: a long value (a high tier's jackpot has nine digits) is drawn smaller instead.
    prizeValue->SetShrinkToFit(true);
    prizeValue->SetText(text);
}
