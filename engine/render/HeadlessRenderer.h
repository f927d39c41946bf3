#pragma once
// A renderer with no window: draws into a CPU framebuffer so tests and
// --headless runs can take PNG screenshots. Only what changed since the last
// frame is drawn again (one dirty rectangle from comparing the draw lists),
// so a still screen costs the comparison and nothing more.
#include <string>

#include "engine/render/Renderer.h"
#include "engine/render/SoftwareRaster.h"

class HeadlessRenderer final : public Renderer {
public:
    explicit HeadlessRenderer(int width = 540, int height = 960);  // output pixels; the canvas letterboxes into it

    void Render(const DrawList& list) override;
    bool SaveScreenshot(const std::string& path) override;
    int OutputWidth() const override { return frame.width; }
    int OutputHeight() const override { return frame.height; }

    const Pixels& Frame() const { return frame; }        // what the last Render produced
    void SetIncremental(bool on) { incremental = on; }   // off: every frame is drawn whole
    long long LastDrawnPixels() const { return lastDrawn; }  // size of the last dirty rectangle
    int FramesRendered() const { return frames; }

private:
    RectI DirtyBox(const DrawList& list) const;

    Pixels frame;
    DrawList previous;
    bool hasPrevious = false;
    bool incremental = true;
    long long lastDrawn = 0;
    int frames = 0;
};
