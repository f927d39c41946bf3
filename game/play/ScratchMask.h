#pragma once
// A small stand-alone cover erased on the processor: a black, opaque texture
// the size of its rectangle, from which Scratch punches discs of transparent
// pixels. Nothing in the card flow uses it; it is kept for covers that do
// not need the full scratch surface.
#include <cstdint>
#include <memory>

#include "engine/core/Signal.h"
#include "engine/image/Pixels.h"
#include "engine/scene/Component.h"

class Image;
struct RectTransform;

class ScratchMask : public Component {
public:
    ScratchMask() = default;

    int scratchRadius = 10;                    // disc radius in texture pixels
    Fresh<std::shared_ptr<Pixels>> maskTexutre;    // the cover, shown by `image`
    Fresh<RectTransform*> rectTransform{nullptr};  // this object's rectangle
    Fresh<Image*> image{nullptr};                  // the Image on this object that shows the cover
    Signal<void(), ScratchMask> OnScratch;         // raised after a Scratch that changed a pixel
    Fresh<int> width{0};                           // texture size: the rectangle's, truncated
    Fresh<int> height{0};

    void OnCreate() override;                  // sizes the texture from the rectangle, then Reset
    void Reset();                              // a fresh, fully opaque black texture
    void Scratch(int xCenter, int yCenter);    // clears the disc around the point; OnScratch when anything changed

private:
    bool TryPixel(int x, int y);               // true when the pixel was opaque and is now clear
};
