#pragma once
// An erasable cover: real RGBA pixels drawn over whatever lies beneath (the
// surface's object carries an Image whose dynamic pixels are the cover, so
// the renderer just draws it and re-uploads when the cover's version moves).
// A round brush with a soft rim erases it along lines, and the surface keeps
// count of its erased pixels as they change, so the erased fraction costs
// nothing to read.
//
// Surface coordinates are cover pixels: (0,0) is the cover's top-left
// corner, x right, y down; the cover is the rectangle's size times
// pixelsPerUnit (or coverSize when set). A pixel counts as covered when its
// alpha is at least ERASED_BELOW when the cover is made, and as erased once
// its alpha falls below that; pixels transparent from the start (a sprite's
// rounded corners) count neither way, so a fresh cover reports exactly 0.
//
// Each clone makes its own fresh cover (pixels are never shared), so every
// card starts fully covered. The player's drags erase while both this
// surface's and its manager's input flags are on; a drag that began off the
// cover (on the card's frame) erases once it enters, from its entry point.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Signal.h"
#include "engine/image/Pixels.h"
#include "engine/input/PointerHandler.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayoutProps.h"

class Image;
class ScratchManager;

struct ScratchBrush {
    float radius = 32;       // cover pixels at brush scale 1
    float hardness = 0.8f;   // inner fraction of the radius erased fully; the rim fades out to the edge
    bool operator==(const ScratchBrush&) const = default;
};

class ScratchSurface : public Component, public PressHandler, public DragEnterHandler {
public:
    static constexpr uint8_t ERASED_BELOW = 128;   // alpha under which a covered pixel counts as erased

    // Look and size of the cover (read by Reset).
    std::string foil = "silver";                    // "silver" or "gold": the procedural foil
    std::string coverSprite;                        // a sprite path to use as the cover instead (scaled to fit)
    Vec2 coverSize{0, 0};                           // cover pixels; 0,0: the rectangle's size x pixelsPerUnit
    float pixelsPerUnit = 1;

    bool InputEnabled() const { return inputEnabled; }
    void SetInputEnabled(bool on) { inputEnabled = on; }        // off: the player's drags do nothing
    const ScratchBrush& Brush() const { return brush; }
    void SetBrush(const ScratchBrush& b);
    Vec2 BrushScale() const { return brushScale; }
    void SetBrushScale(Vec2 scale);                             // radii radius*x and radius*y

    // Erase along the segment with the current brush, stamping every half
    // radius or closer so a fast stroke leaves no gaps. from == to stamps once.
    void EraseLine(Vec2 from, Vec2 to);
    void EraseAt(Vec2 point) { EraseLine(point, point); }
    void Reset();                                               // a fresh, fully covered cover

    float ErasedFraction() const;                               // 0 untouched .. 1 fully erased; O(1), kept as pixels are erased
    float RecountErased();                                      // the same by a full scan of the cover (and resyncs the count)
    int64_t ErasedPixels() const { return erased; }
    int64_t CoveredPixels() const { return covered; }           // pixels that were opaque enough to count
    Signal<void(float), ScratchSurface> onProgress;             // the fraction after an erase or reset changed it

    const std::shared_ptr<Pixels>& Cover() const { return cover; }
    int Width() const { return cover ? cover->width : 0; }
    int Height() const { return cover ? cover->height : 0; }
    Vec2 CanvasToSurface(Vec2 canvasPoint) const;               // a canvas point in cover pixels
    Vec2 SurfaceToCanvas(Vec2 surfacePoint) const;
    bool PlayerCanScratch() const;                              // this flag and the manager's

    // Layouts: "foil", "coverSprite", "coverSize", "pixelsPerUnit", "inputEnabled",
    // "brushRadius", "brushHardness", "brushScale" ([x, y]).
    void Configure(const LayoutProps& p);

    void OnCreate() override;
    void OnHide() override;
    void OnDestroy() override;
    void OnPointerDown(const PointerData& e) override;
    void OnPointerUp(const PointerData& e) override;
    void OnDragEnter(const PointerData& e) override;   // a drag begun off the cover erases from where it came in
    void OnBeginDrag(const PointerData& e) override;
    void OnDrag(const PointerData& e) override;
    void OnEndDrag(const PointerData& e) override;

private:
    // A row of the cover is split into blocks of BLOCK pixels; a block whose
    // alphas are all 0 can never change again, and stamps skip it.
    static constexpr int BLOCK = 16;
    struct StampMask {
        int halfW = 0, halfH = 0;           // reach from the centre pixel
        int stride = 0;                     // 2 * halfW + 1, plus padding for the vector loop
        std::vector<int16_t> spanBegin;     // per row: first x offset the brush touches
        std::vector<int16_t> spanEnd;       // per row: one past the last
        std::vector<int16_t> coreBegin;     // per row: the run the brush clears to alpha 0
        std::vector<int16_t> coreEnd;
        std::vector<uint32_t> alpha;        // (alpha the brush leaves at most << 24) | 0xFFFFFF; all ones: untouched
        float spacing = 1;                  // stamp distance along a line
    };
    void BuildMask();
    void CountCover();                      // covered pixels and the clear map, from the cover's pixels
    bool Stamp(int cx, int cy);             // true when a pixel changed
    void Changed(int64_t erasedBefore, const RectI& pixelsChanged);
    void PointerTo(const PointerData& e, bool draw);

    bool inputEnabled = true;
    ScratchBrush brush;
    Vec2 brushScale{1, 1};
    // The cover and all that is counted on it: a copy makes its own.
    Fresh<std::shared_ptr<Pixels>> cover;
    Fresh<int64_t> covered{0};
    Fresh<int64_t> initiallyClear{0};          // pixels below the threshold from the start
    Fresh<int64_t> erased{0};
    Fresh<std::vector<uint64_t>> clearBlocks;  // one bit per block, wordsPerRow words a row: set when all its alphas are 0
    Fresh<int> wordsPerRow{0};
    Fresh<StampMask> mask;
    Fresh<bool> maskDirty{true};
    Fresh<bool> hasLastStamp{false};
    Fresh<int> lastStampX{0}, lastStampY{0};
    Fresh<std::map<int, Vec2>> pointers;       // last surface point of each pointer pressing here
};
