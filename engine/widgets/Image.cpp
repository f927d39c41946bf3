/*
 * Resolves which picture an image shows, where it lands inside the owner's rectangle, and how a
 * local point maps back to a texel. Pixels held directly win over the named sprite, and each size
 * or mapping starts from that choice. LocalToUv builds on DrawRect and, for sliced pictures, on
 * Slices; HitTestLocal uses it to read the alpha under the pointer. Nothing is cached: sprite,
 * pixels and border are read again on each call, so a change to them takes effect at once.
 */
#include "engine/widgets/Image.h"

#include <algorithm>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"

void Image::Configure(const LayoutProps& p) {
    Graphic::Configure(p);
    sprite = p.String("sprite", sprite);
    preserveAspect = p.Bool("preserveAspect", preserveAspect);
    const Sides b = p.SidesValue("border", {border.left, border.right, border.top, border.bottom});
    border = {b.left, b.top, b.right, b.bottom};
    alphaHitTestMinimumThreshold = p.Number("alphaHitTestMinimumThreshold", alphaHitTestMinimumThreshold);
    if (alphaHitTestMinimumThreshold < 0 || alphaHitTestMinimumThreshold > 1)
        p.Fail("alphaHitTestMinimumThreshold", "must lie between 0 and 1");
}

const Sprite* Image::CurrentSprite() const {
    if (pixels || sprite.empty()) return nullptr;
    return Assets::Get().Find(sprite);
}

const Pixels* Image::CurrentPixels() const {
    if (pixels) return pixels.get();
    const Sprite* s = CurrentSprite();
    return s && s->pixels ? s->pixels.get() : nullptr;
}

namespace {
// Pixels held directly count as one canvas unit each; a sprite brings its own scale.
float UnitsPerPixel(const Image& img) {
    if (img.pixels) return 1;
    const Sprite* s = img.CurrentSprite();
    return s ? s->unitsPerPixel : 1;
}

// One axis of a nine-slice: where a local coordinate falls in the texture.
float SliceToUv(float p, float start, float length, float low, float high, float lowPx, float highPx, float texPx) {
    // With a length of 100, edges of 10 units and 20 pixels, and a texture of 64: t = 5 gives
    // pixel 10, t = 50 gives 20 + 40/80 * 24 = 32 (uv 0.5), and t = 95 gives 44 + 10 = 54.
    const float t = p - start;
    float px;
    if (t < low) {
        px = low > 0 ? t / low * lowPx : 0;
    } else if (t > length - high) {
        px = texPx - highPx + (high > 0 ? (t - (length - high)) / high * highPx : 0);
    } else {
        const float mid = length - low - high;
        const float midPx = texPx - lowPx - highPx;
        px = lowPx + (mid > 0 ? (t - low) / mid * midPx : 0);
    }
    return texPx > 0 ? px / texPx : 0;
}

// Squeezes a pair of edges that would overlap within `length`, keeping their ratio.
void Fit(float& low, float& high, float length) {
    // Edges of 30 and 10 in a length of 20 get k = 0.5 and become 15 and 5. A negative length
    // counts as 0, so the edges vanish instead of turning negative.
    if (low + high > length && low + high > 0) {
        const float k = std::max(length, 0.f) / (low + high);
        low *= k;
        high *= k;
    }
}
}  // namespace

bool Image::Sliced() const {
    if (!border.IsZero()) return true;
    const Sprite* s = CurrentSprite();
    // preserveAspect switches off the sprite's own slice, but not a border set on the image.
    return s && !preserveAspect && (s->slice.left > 0 || s->slice.top > 0 || s->slice.right > 0 || s->slice.bottom > 0);
}

NineSlice Image::Slices(Vec2 size) const {
    NineSlice n;
    const Pixels* p = CurrentPixels();
    if (!Sliced() || !p) return n;
    const float upp = UnitsPerPixel(*this);
    if (!border.IsZero()) {
        n.units = border;
        // A border of 10 units at 0.5 units per pixel covers 20 pixels of the picture.
        n.pixels = {border.left / upp, border.top / upp, border.right / upp, border.bottom / upp};
    } else {
        const SpriteSlice& s = CurrentSprite()->slice;
        n.pixels = {s.left, s.top, s.right, s.bottom};
        n.units = {s.left * upp, s.top * upp, s.right * upp, s.bottom * upp};
    }
    // A border wider than the picture would sample it backwards (a dark seam, two stacked halves).
    Fit(n.pixels.left, n.pixels.right, static_cast<float>(p->width));
    Fit(n.pixels.top, n.pixels.bottom, static_cast<float>(p->height));
    // If the pixel edges were squeezed, the unit edges shrink with them so corners are not
    // stretched. Borders of 40 and 40 on a picture 60 wide at scale 1 become 30 and 30 pixels, and
    // here 30 and 30 units.
    n.units = {std::min(n.units.left, n.pixels.left * upp), std::min(n.units.top, n.pixels.top * upp),
               std::min(n.units.right, n.pixels.right * upp), std::min(n.units.bottom, n.pixels.bottom * upp)};
    // A rectangle smaller than its corners squeezes them.
    Fit(n.units.left, n.units.right, size.x);
    Fit(n.units.top, n.units.bottom, size.y);
    return n;
}

Vec2 Image::NativeSize() const {
    const Pixels* p = CurrentPixels();
    if (!p) return {0, 0};
    const float u = UnitsPerPixel(*this);
    return {p->width * u, p->height * u};
}

void Image::SetNativeSize() {
    const Vec2 n = NativeSize();
    // Without a picture the size is 0,0; the rectangle is then left alone rather than collapsed.
    if (n.x > 0 && n.y > 0) RectMath::SetSize(*Owner(), n);
}

Rect Image::DrawRect() const {
    Rect r = RectMath::LocalRect(*Owner());
    const Vec2 n = NativeSize();
    if (!preserveAspect || Sliced() || n.x <= 0 || n.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    // The smaller ratio wins so both sides fit. A 200x100 picture in a 100x100 rectangle gets k =
    // 0.5, is drawn 100x50, and sits 25 down from the rectangle's edge.
    const float k = std::min(r.width / n.x, r.height / n.y);
    const Vec2 fit{n.x * k, n.y * k};
    return {r.x + (r.width - fit.x) * 0.5f, r.y + (r.height - fit.y) * 0.5f, fit.x, fit.y};
}

bool Image::LocalToUv(Vec2 local, Vec2& uv) const {
    const Rect r = DrawRect();
    if (!r.Contains(local) || r.width <= 0 || r.height <= 0) return false;
    const Pixels* p = CurrentPixels();
    if (!Sliced() || !p) {
        uv = {(local.x - r.x) / r.width, (local.y - r.y) / r.height};
        return true;
    }
    const NineSlice n = Slices({r.width, r.height});
    uv = {SliceToUv(local.x, r.x, r.width, n.units.left, n.units.right, n.pixels.left, n.pixels.right, static_cast<float>(p->width)),
          SliceToUv(local.y, r.y, r.height, n.units.top, n.units.bottom, n.pixels.top, n.pixels.bottom, static_cast<float>(p->height))};
    return true;
}

bool Image::HitTestLocal(Vec2 local) const {
    if (!RectMath::LocalRect(*Owner()).Contains(local)) return false;
    // At threshold 0 the whole rectangle catches the pointer, including the empty bars
    // preserveAspect leaves. Above 0, those bars let it through, because LocalToUv fails there.
    if (alphaHitTestMinimumThreshold <= 0) return true;
    const Pixels* p = CurrentPixels();
    if (!p || p->width <= 0 || p->height <= 0) return true;  // a plain colour is opaque everywhere
    Vec2 uv;
    if (!LocalToUv(local, uv)) return false;
    // A uv of exactly 1 would index one past the last texel, so the result is clamped.
    const int x = std::clamp(static_cast<int>(uv.x * p->width), 0, p->width - 1);
    const int y = std::clamp(static_cast<int>(uv.y * p->height), 0, p->height - 1);
    return p->AlphaAt(x, y) / 255.0f >= alphaHitTestMinimumThreshold;
}
