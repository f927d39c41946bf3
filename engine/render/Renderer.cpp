/*
 * Fits the canvas into the output at one uniform scale, centred, and maps output points back to
 * canvas units.
 */
#include "engine/render/Renderer.h"

#include <algorithm>

float Renderer::Density() const {
    const int w = OutputWidth(), h = OutputHeight();
    if (w <= 0 || h <= 0) return 1;
    // The tighter axis decides: a 1080 x 2400 output gives min(1, 1.25) = 1, leaving bars of 240
    // pixels above and below.
    return std::min(w / CANVAS_WIDTH, h / CANVAS_HEIGHT);
}

RectF Renderer::CanvasViewport() const {
    const float d = Density();
    const float w = CANVAS_WIDTH * d, h = CANVAS_HEIGHT * d;
    return {(OutputWidth() - w) * 0.5f, (OutputHeight() - h) * 0.5f, w, h};
}

Vec2 Renderer::OutputToCanvas(Vec2 p) const {
    const RectF v = CanvasViewport();
    const float d = Density();
    return {(p.x - v.x) / d, (p.y - v.y) / d};
}
