#pragma once
// The one interface every renderer offers: show a DrawList, tell how the
// logical portrait canvas maps onto the output, save what is shown.
// Implementations: SdlRenderer (the window), HeadlessRenderer (a software
// framebuffer for tests and --headless runs).
#include <string>

#include "engine/core/Math.h"
#include "engine/render/DrawList.h"

class Renderer {
public:
    static constexpr float CANVAS_WIDTH = 1080;
    static constexpr float CANVAS_HEIGHT = 1920;

    virtual ~Renderer() = default;

    virtual void Render(const DrawList& list) = 0;               // draw and present one frame
    virtual bool SaveScreenshot(const std::string& path) = 0;    // PNG of the last frame; false (logged) on failure
    virtual int OutputWidth() const = 0;                         // output pixels (drawable, not window points)
    virtual int OutputHeight() const = 0;
    float Density() const;                                       // output pixels per canvas unit (letterboxed)
    RectF CanvasViewport() const;                                // where the canvas sits in output pixels
    Vec2 OutputToCanvas(Vec2 outputPixel) const;                 // through the letterbox
};
