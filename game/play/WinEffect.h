#pragma once
// The look of the small and big win effects: each time the effect is
// switched on it pops in, holds, fades out and switches itself off again,
// so a second match restarts it from the pop.
#include "engine/scene/Component.h"

class LayoutProps;

class WinEffect : public Component {
public:
    WinEffect() = default;

    float popSeconds = 0.3f;     // grow from popScale to full size
    float popScale = 0.6f;
    float holdSeconds = 1.0f;    // full size and opacity
    float fadeSeconds = 0.4f;

    void Configure(const LayoutProps& p);   // "popSeconds", "popScale", "holdSeconds", "fadeSeconds"
    void OnShow() override;                 // starts the pop
    void OnHide() override;                 // drops what was running
};
