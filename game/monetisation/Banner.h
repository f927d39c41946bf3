#pragma once
// The bottom banner and the room the interface leaves for it. The banner's
// height follows the screen as the ads service sizes it: 90, 50 or 32
// density-independent units for a screen taller than 720, taller than 400,
// or smaller, in units of dpi / 160.
//
//     Banner::ShowBanner(*mainCanvasRect);   // once, when the game proper starts
#include <vector>

#include "engine/scene/Object.h"

namespace Banner {
// The canvas is laid out as a phone screen of 480 dpi at one output pixel
// per canvas unit; a window scales both together.
inline constexpr float CANVAS_DPI = 480;

float adHeight(float dpi, float screenHeightPixels);   // the banner height in screen pixels for that screen
float adHeight();                                       // for this device's screen (Device::ScreenSize, density)
float adHeightInCanvasUnits();                          // the same, in the canvas units the interface is laid out in

// The ads service shows the banner at the bottom; mainCanvasRect's bottom
// edge rises by the banner's height and its left edge goes to 0, so the
// whole interface sits above it. Logs the height and the screen.
void ShowBanner(Object& mainCanvasRect);
// The same for an interface whose screens are siblings: every root that
// reaches the bottom edge rises above the banner (a stretched one shrinks,
// one pinned to the bottom moves up); the others stay where they are.
void ShowBanner(const std::vector<Object*>& interfaceRoots);
}  // namespace Banner
