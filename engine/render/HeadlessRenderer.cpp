/*
 * Repaints a CPU framebuffer inside one dirty box, found by comparing the new draw list with a
 * kept copy of the last one. Render works out the box before it replaces that copy, then clears it
 * and rasters the whole list again with the box in the target, so unchanged quads that reach into
 * it are restored too.
 */
#include "engine/render/HeadlessRenderer.h"

#include <algorithm>

#include "engine/image/PngFile.h"

HeadlessRenderer::HeadlessRenderer(int width, int height) : frame(std::max(width, 1), std::max(height, 1)) {}

RectI HeadlessRenderer::DirtyBox(const DrawList& list) const {
    const RectI whole{0, 0, frame.width, frame.height};
    if (!incremental || !hasPrevious || !(previous.clear == list.clear)) return whole;
    const RectF view = CanvasViewport();
    RasterTarget t{nullptr, {view.x, view.y}, Density(), whole};
    RectF dirty;
    const size_t n = std::max(list.quads.size(), previous.quads.size());
    // Quads are paired by index, so one inserted near the front shifts those behind it and can
    // widen the box to cover them.
    for (size_t i = 0; i < n; ++i) {
        const DrawQuad* a = i < previous.quads.size() ? &previous.quads[i] : nullptr;
        const DrawQuad* b = i < list.quads.size() ? &list.quads[i] : nullptr;
        if (a && b && a->SameAs(*b)) continue;
        // The old place counts as well as the new one: what a moved or removed quad leaves behind
        // must be repainted.
        if (a) dirty = dirty.Union(a->Bounds().Intersect(a->clip));
        if (b) dirty = dirty.Union(b->Bounds().Intersect(b->clip));
    }
    if (dirty.Empty()) return RectI{};
    RectI box = ToPixelBox(t, dirty);
    // one pixel of margin: bilinear edges and rounding of clip rectangles
    box.x0 = std::max(box.x0 - 1, 0);
    box.y0 = std::max(box.y0 - 1, 0);
    box.x1 = std::min(box.x1 + 1, frame.width);
    box.y1 = std::min(box.y1 + 1, frame.height);
    return box;
}

void HeadlessRenderer::Render(const DrawList& list) {
    ++frames;
    const RectI box = DirtyBox(list);
    lastDrawn = box.Empty() ? 0 : static_cast<long long>(box.x1 - box.x0) * (box.y1 - box.y0);
    if (!box.Empty()) {
        const RectF view = CanvasViewport();
        RasterTarget t{&frame, {view.x, view.y}, Density(), box};
        ClearRect(frame, box, list.clear);
        for (const DrawQuad& q : list.quads) RasterQuad(t, q);
        frame.Touch();
    }
    // The copy shares ownership of the images, so no new image can take an old one's address
    // before the next comparison.
    previous = list;
    hasPrevious = true;
}

bool HeadlessRenderer::SaveScreenshot(const std::string& path) { return SavePng(frame, path); }
