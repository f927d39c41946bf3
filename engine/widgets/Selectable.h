#pragma once
// What buttons, sliders, input fields and dropdowns share: the interactable
// flag and the look that follows it. The look is a tint on the target
// graphic (the Graphic on the same object unless targetPath names a child):
// normal, pressed while the pointer holds it, disabled when not
// interactable (its own flag or a FadeGroup above).
#include <string>

#include "engine/core/Math.h"
#include "engine/input/PointerHandler.h"
#include "engine/scene/Component.h"

class Graphic;
class LayoutProps;

class Selectable : public Component, public PressHandler {
public:
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::string targetPath;                   // child path of the tinted graphic; empty: this object's Graphic

    bool IsInteractable() const;              // own flag and every FadeGroup above; false while hidden
    bool Interactable() const { return interactable; }  // the own flag only
    void SetInteractable(bool on);
    bool IsPressed() const { return pressed; }
    Graphic* TargetGraphic() const;
    void UpdateLook();                        // re-apply the tint (FadeGroup changes call it)
    // Layouts: "interactable", "normalColor", "pressedColor", "disabledColor", "target";
    // read first by every selectable.
    void Configure(const LayoutProps& p);

    void OnShow() override;
    void OnHide() override;
    void OnPointerDown(const PointerData& e) override;
    void OnPointerUp(const PointerData& e) override;

protected:
    Selectable() = default;
    Selectable(const Selectable&) = default;

private:
    bool interactable = true;
    Fresh<bool> pressed{false};
};
