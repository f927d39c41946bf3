#pragma once
// Reports where the screen is touched, in the local coordinates of a
// rectangle, every 0.01 s while its element is shown: every finger down,
// in the order they touched, or else the mouse while its button is held.
// Coordinates are canvas units from the rectangle's pivot (x right, y
// down), truncated towards zero. The polling starts once, when the element
// first runs, and ends for good when it is hidden.
//
//     {"type": "TouchListener", "rect": "Wheel"}      // "rect": a child path; the element itself when absent
//     listener->OnTouch.Subscribe(this, &Wheel::Aim);
#include <string>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/scene/Component.h"

class LayoutProps;

class TouchListener : public Component {
public:
    TouchListener() = default;

    static constexpr double UPDATE_TIME = 0.01;   // seconds between two polls

    Signal<void(int x, int y)> OnTouch;           // once per touch point per poll
    std::string rectPath;                         // the rectangle points are reported in; "" for the element
    Fresh<Object*> rectTransform{nullptr};        // resolved from rectPath when it first runs

    void Configure(const LayoutProps& p);         // "rect"
    void OnStart() override;                      // starts the polling
    void Report(Vec2 canvasPoint);                // converts one point and raises OnTouch

private:
    Routine Poll();
};
