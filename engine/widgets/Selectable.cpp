/*
 * Keeps a press state and turns it, the interactable flag and the FadeGroup check into one tint on
 * the target graphic. UpdateLook works the colour out from scratch, so code that changes one of
 * these inputs elsewhere must call it again.
 */
#include "engine/widgets/Selectable.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Graphic.h"

bool Selectable::IsInteractable() const {
    return interactable && IsShown() && FadeGroup::AllowsInteraction(*Owner());
}

void Selectable::SetInteractable(bool on) {
    if (interactable == on) return;
    interactable = on;
    // A press dropped here cannot reappear when the control is enabled again.
    if (!on) pressed = false;
    UpdateLook();
}

void Selectable::Configure(const LayoutProps& p) {
    SetInteractable(p.Bool("interactable", interactable));
    normalColor = p.ColorValue("normalColor", normalColor);
    pressedColor = p.ColorValue("pressedColor", pressedColor);
    disabledColor = p.ColorValue("disabledColor", disabledColor);
    targetPath = p.String("target", targetPath);
}

Graphic* Selectable::TargetGraphic() const {
    if (!Owner()) return nullptr;
    if (targetPath.empty()) return Owner()->GetComponent<Graphic>();
    Object* o = Owner()->Find(targetPath);
    return o ? o->GetComponent<Graphic>() : nullptr;
}

void Selectable::UpdateLook() {
    Graphic* g = TargetGraphic();
    if (!g) return;
    const bool usable = interactable && FadeGroup::AllowsInteraction(*Owner());
    g->tint = !usable ? disabledColor : pressed ? pressedColor : normalColor;
}

void Selectable::OnShow() { UpdateLook(); }

void Selectable::OnHide() {
    pressed = false;
    UpdateLook();
}

void Selectable::OnPointerDown(const PointerData&) {
    if (!IsInteractable()) return;
    pressed = true;
    UpdateLook();
}

void Selectable::OnPointerUp(const PointerData&) {
    // Asks only whether a press is held, not whether the control is usable, so a press still ends
    // if a FadeGroup blocks it midway.
    if (!pressed) return;
    pressed = false;
    UpdateLook();
}
