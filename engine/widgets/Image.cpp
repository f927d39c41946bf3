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
float UnitsPerPixel(const Image& img) {
    if (img.pixels) return 1;
    const Sprite* s = img.CurrentSprite();
    return s ? s->unitsPerPixel : 1;
}

// One axis of a nine-slice: where a local coordinate falls in the texture.
float SliceToUv(float p, float start, float length, float lowPx, float highPx, float texPx, float unitsPerPx) {
    float low = lowPx * unitsPerPx, high = highPx * unitsPerPx;
    if (low + high > length && low + high > 0) {  // a rectangle smaller than its borders squeezes them
        const float k = length / (low + high);
        low *= k;
        high *= k;
    }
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
}  // namespace

Border Image::SliceBorder() const {
    if (!border.IsZero()) return border;
    const Sprite* s = CurrentSprite();
    if (!s) return {};
    return {s->slice.left, s->slice.top, s->slice.right, s->slice.bottom};
}

Vec2 Image::NativeSize() const {
    const Pixels* p = CurrentPixels();
    if (!p) return {0, 0};
    const float u = UnitsPerPixel(*this);
    return {p->width * u, p->height * u};
}

void Image::SetNativeSize() {
    const Vec2 n = NativeSize();
    if (n.x > 0 && n.y > 0) RectMath::SetSize(*Owner(), n);
}

Rect Image::DrawRect() const {
    Rect r = RectMath::LocalRect(*Owner());
    const Vec2 n = NativeSize();
    if (!preserveAspect || !SliceBorder().IsZero() || n.x <= 0 || n.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float k = std::min(r.width / n.x, r.height / n.y);
    const Vec2 fit{n.x * k, n.y * k};
    return {r.x + (r.width - fit.x) * 0.5f, r.y + (r.height - fit.y) * 0.5f, fit.x, fit.y};
}

bool Image::LocalToUv(Vec2 local, Vec2& uv) const {
    const Rect r = DrawRect();
    if (!r.Contains(local) || r.width <= 0 || r.height <= 0) return false;
    const Pixels* p = CurrentPixels();
    const Border b = SliceBorder();
    if (b.IsZero() || !p) {
        uv = {(local.x - r.x) / r.width, (local.y - r.y) / r.height};
        return true;
    }
    const float u = UnitsPerPixel(*this);
    uv = {SliceToUv(local.x, r.x, r.width, b.left, b.right, static_cast<float>(p->width), u),
          SliceToUv(local.y, r.y, r.height, b.top, b.bottom, static_cast<float>(p->height), u)};
    return true;
}

bool Image::HitTestLocal(Vec2 local) const {
    if (!RectMath::LocalRect(*Owner()).Contains(local)) return false;
    if (alphaHitTestMinimumThreshold <= 0) return true;
    const Pixels* p = CurrentPixels();
    if (!p || p->width <= 0 || p->height <= 0) return true;  // a plain colour is opaque everywhere
    Vec2 uv;
    if (!LocalToUv(local, uv)) return false;
    const int x = std::clamp(static_cast<int>(uv.x * p->width), 0, p->width - 1);
    const int y = std::clamp(static_cast<int>(uv.y * p->height), 0, p->height - 1);
    return p->AlphaAt(x, y) / 255.0f >= alphaHitTestMinimumThreshold;
}
