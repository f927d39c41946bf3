#pragma once
// How the reward pop-ups open: each time the pop-up is shown its panel
// grows from a smaller scale to full size (0.3 s, a springy overshoot) and
// the dim behind it fades in. Nothing waits for it: the pop-up's buttons
// work from the first frame.
//
//     {"type": "PopIn", "target": "Panel", "seconds": 0.3, "fromScale": 0.5, "dim": "Dim"}
#include <string>

#include "engine/scene/Component.h"

class LayoutProps;

class PopIn : public Component {
public:
    PopIn() = default;

    std::string target = "Panel";   // child that grows
    std::string dim = "Dim";        // child that fades in ("" for none)
    float seconds = 0.3f;
    float fromScale = 0.5f;

    void Configure(const LayoutProps& p);   // "target", "dim", "seconds", "fromScale"
    void OnCreate() override;               // remembers the dim's own opacity
    void OnShow() override;
    void OnHide() override;                 // an unfinished grow ends at full size

private:
    Fresh<float> dimAlpha{1};
};
