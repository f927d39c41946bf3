#pragma once
// A picture: a sprite from the asset library by name or path ("uiAtlas/Coin",
// "Cards/bgs/Lucky7_bg"), or pixels held directly (dynamic content such as a
// scratch cover). Drawn stretched over the rectangle, or fitted inside it
// keeping its aspect, or nine-sliced.
//
// Nine slices: a sprite carries its own slice in sprite pixels (drawn for the
// screen's density, so it scales with the art); a layout's "border" is in
// canvas units, the picture's design size, so the same layout reads the same
// at every density. Slices() turns either into both frames and squeezes them
// where they would overlap: corners never cross, in the picture or on screen.
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/image/Pixels.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/RectMath.h"

struct Border {
    float left = 0, top = 0, right = 0, bottom = 0;  // widths of the edges that keep their size
    bool IsZero() const { return left == 0 && top == 0 && right == 0 && bottom == 0; }
};

struct NineSlice {
    Border pixels;   // the corners in the picture's pixels; left + right <= width, top + bottom <= height
    Border units;    // the same corners in local canvas units; they fit inside the rectangle drawn
};

class Image : public Graphic {
public:
    std::string sprite;                      // asset path or "atlas/name"; empty: pixels, else a plain colour
    std::shared_ptr<Pixels> pixels;          // wins over sprite when set
    bool preserveAspect = false;             // fit inside the rectangle, centred
    Border border;                           // canvas units; non-zero: nine-sliced (else the sprite's own slice, if any)
    float alphaHitTestMinimumThreshold = 0;  // > 0: a press on a pixel with alpha below this passes through

    bool Sliced() const;                     // drawn in nine slices: a border set, or a sprite with its own slice
    NineSlice Slices(Vec2 size) const;       // the slices for a rectangle of this size; all zero when not Sliced()
    const Pixels* CurrentPixels() const;     // pixels, else the sprite's, else null (a solid colour quad)
    const Sprite* CurrentSprite() const;     // the library's sprite, null when absent or pixels are set
    Vec2 NativeSize() const;                 // picture size in canvas units; 0,0 without a picture
    void SetNativeSize();                    // resize the rectangle to NativeSize
    Rect DrawRect() const;                   // local rectangle the picture covers (preserveAspect applied)
    // Texture coordinate (0..1, y down) of a local point, through the nine
    // slices when bordered; false when the point is outside the picture.
    bool LocalToUv(Vec2 local, Vec2& uv) const;
    bool HitTestLocal(Vec2 local) const override;

    // Layouts: the graphic's keys, then "sprite", "preserveAspect", "border" (a number or
    // {"left", "right", "top", "bottom"}), "alphaHitTestMinimumThreshold" (0..1).
    void Configure(const LayoutProps& p);
};
