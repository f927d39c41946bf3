#pragma once
// Keeps a fixed-size panel inside the room its parent leaves it: when the
// parent's height less `top` and `bottom` (the bars above and below it) is
// smaller than the panel, the panel is scaled down uniformly about its
// pivot until it fits; it is never scaled up. For a screen that loses
// height at run time (a banner under the interface) without rearranging.
#include "engine/scene/Component.h"

class LayoutProps;

class ShrinkToFit : public Component {
public:
    float top = 0;      // parent units kept free above the panel
    float bottom = 0;   // and below it

    void Configure(const LayoutProps& p);   // layouts: "top", "bottom"
    void OnShow() override;                 // fits at once, before the first frame is drawn
    void OnFrame(float dt) override;        // the scale for the parent's height now
    float Scale() const;                    // the scale that fits; 1 when it fits as it is
};
