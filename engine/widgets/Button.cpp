/*
 * Funnels pointer clicks through Press, whose interactable check holds back both onClick and
 * AnyPress.
 */
#include "engine/widgets/Button.h"

bool Button::Press() {
    if (!IsInteractable()) return false;
    onClick.Invoke();
    AnyPress().Invoke(*this);
    return true;
}

Signal<void(Button&)>& Button::AnyPress() {
    static Signal<void(Button&)> signal;
    return signal;
}

void Button::OnPointerClick(const PointerData&) { Press(); }
