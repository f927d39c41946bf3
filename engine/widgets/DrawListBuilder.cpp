/*
 * Flattens a widget tree into quads by a depth-first walk. Build resets the list and the counter,
 * then Visit carries the transform, the accumulated fade and the clip rectangle down the tree and
 * hands Images and Texts to their draw methods. Those end in PushQuad, which drops empty and fully
 * transparent quads. Text is rasterised through the cache, with SpansOf and StyleOf supplying its
 * input.
 */
#include "engine/widgets/DrawListBuilder.h"

#include <cmath>

#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"

struct DrawListBuilder::State {
    float alpha = 1;
    RectF clip{-1e6f, -1e6f, 2e6f, 2e6f};
};

namespace {
Color Mul(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

void PushQuad(DrawList& list, const Affine& m, const RectF& local, std::shared_ptr<const Pixels> px, RectF source,
              Color color, const RectF& clip) {
    // Callers may pass a nine-slice cell of zero width without checking it; it ends here.
    if (local.w <= 0 || local.h <= 0 || color.a <= 0) return;
    DrawQuad q;
    // The version must be read before the move below empties px.
    q.version = px ? px->version : 0;
    q.pixels = std::move(px);
    q.source = source;
    q.origin = m.Apply({local.x, local.y});
    // The axes are the whole transformed edges of the rectangle, not unit vectors, so rotation and
    // scale need no fields of their own.
    q.axisX = m.ApplyVector({local.w, 0});
    q.axisY = m.ApplyVector({0, local.h});
    q.color = color;
    q.clip = clip;
    list.quads.push_back(std::move(q));
}

RectF ToRectF(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

// The image's pixels as shared ownership, so the draw list keeps them alive.
std::shared_ptr<const Pixels> SharedPixels(const Image& image, float& unitsPerPixel) {
    unitsPerPixel = 1;
    if (image.pixels) return image.pixels;
    if (const Sprite* s = image.CurrentSprite()) {
        unitsPerPixel = s->unitsPerPixel;
        return s->pixels;
    }
    return nullptr;
}
}  // namespace

std::vector<TextSpan> SpansOf(const Text& text) {
    std::vector<TextSpan> spans;
    spans.reserve(text.Runs().size());
    for (const TextRun& r : text.Runs()) {
        TextSpan s;
        switch (r.kind) {
            case TextRun::Kind::Text:
                s.text = r.text;
                s.hasColor = r.hasColor;
                s.color = r.color;
                break;
            case TextRun::Kind::Icon:
                s.icon = r.sprite;
                s.iconIndex = r.index;
                break;
            case TextRun::Kind::LineBreak:
                s.text = "\n";
                break;
        }
        spans.push_back(std::move(s));
    }
    return spans;
}

TextStyle StyleOf(const Text& text, float wrapWidth) {
    TextStyle style;
    style.font = text.Font();
    style.size = text.FontSize();
    // colour is baked in (outlines keep theirs); alpha and fades ride on the quad, so a fade never re-rasterises
    const Color c = Mul(text.color, text.tint);
    style.color = {c.r, c.g, c.b, 1};
    style.wrapWidth = text.Wrap() ? wrapWidth : 0;
    style.align = text.HorizontalAlign() == HAlign::Left     ? TextAlign::Left
                  : text.HorizontalAlign() == HAlign::Center ? TextAlign::Center
                                                             : TextAlign::Right;
    style.lineSpacing = text.LineSpacing();
    style.outlineColor = text.OutlineColor();
    style.outlineWidth = text.OutlineWidth();
    return style;
}

void DrawListBuilder::Build(const Object& root, float d, DrawList& list) {
    density = d;
    graphics = 0;
    // Cleared before the active test, so an inactive root gives an empty list, not the previous
    // quads.
    list.quads.clear();
    if (!root.IsActiveInHierarchy()) return;
    Visit(root, RectMath::LocalToWorld(root), State{}, list);
}

// The state comes by value: a fade or mask found here reaches this object and its descendants but
// not its siblings.
void DrawListBuilder::Visit(const Object& o, const Affine& m, State s, DrawList& list) {
    if (!o.IsActiveSelf()) return;
    // A separate first pass, so that a FadeGroup or RectMask listed after an Image on the same
    // object still affects it. Nested groups multiply: 0.5 inside 0.5 draws at 0.25.
    for (const auto& c : o.Components()) {
        if (!c->IsShown()) continue;
        if (auto* g = dynamic_cast<const FadeGroup*>(c.get())) s.alpha *= std::clamp(g->alpha, 0.f, 1.f);
        if (dynamic_cast<const RectMask*>(c.get())) s.clip = s.clip.Intersect(ToRectF(RectMath::WorldRect(o)));
    }
    // Further down, alpha can only shrink and the clip can only narrow, so the whole subtree is
    // skipped.
    if (s.alpha <= 0 || s.clip.Empty()) return;
    const InputField* field = nullptr;
    for (const auto& c : o.Components()) {
        if (!c->IsShown()) continue;
        if (auto* image = dynamic_cast<const Image*>(c.get())) {
            DrawImage(*image, m, s, list);
        } else if (auto* text = dynamic_cast<const Text*>(c.get())) {
            DrawText(*text, m, s, list);
        } else if (auto* f = dynamic_cast<const InputField*>(c.get())) {
            // Kept until the children are done, so that the caret's quad lies over the text child.
            field = f;
        }
    }
    for (const auto& child : o.Children())
        if (child->IsActiveSelf()) Visit(*child, m * RectMath::LocalToParent(*child), s, list);
    if (field && field->CaretVisible()) {
        // the caret stands after the shown text, in the text child's colour
        const Object* textObject = o.Find(field->textPath);
        const Text* text = textObject ? textObject->GetComponent<Text>() : nullptr;
        if (text && textObject->IsActiveInHierarchy()) {
            const Affine tm = RectMath::LocalToWorld(*textObject);
            const Rect r = RectMath::LocalRect(*textObject);
            std::vector<TextSpan> prefix{TextSpan{}};
            const std::string shown = field->DisplayText();
            // the caret counts characters; cut the shown text at that many code points
            size_t bytes = 0;
            // Each turn takes a lead byte and then its UTF-8 continuation bytes, whose top bits
            // are 10. With "é1" and a caret at 1, bytes goes from 0 to 2, so the cut falls after
            // both bytes of "é". A caret past the end stops at the end.
            for (int n = 0; bytes < shown.size() && n < field->CaretPosition(); ++n) {
                ++bytes;
                while (bytes < shown.size() && (static_cast<unsigned char>(shown[bytes]) & 0xC0) == 0x80) ++bytes;
            }
            prefix[0].text = shown.substr(0, bytes);
            const TextStyle style = StyleOf(*text, 0);
            const float w = MeasureText(prefix, style, density).x;
            // The whole text's width places the line, the prefix's width places the caret in it.
            // In a centred rectangle 200 wide, text 80 wide with a prefix of 30 starts at 60 and
            // has its caret at 90.
            const float full = MeasureText({TextSpan{shown, {}, 0, false, {}}}, style, density).x;
            float x = r.x;
            if (text->HorizontalAlign() == HAlign::Center) x = r.x + (r.width - full) * 0.5f;
            if (text->HorizontalAlign() == HAlign::Right) x = r.x + r.width - full;
            const float h = text->FontSize() * 1.1f;
            // Font size 50 gives a bar 4 wide and 55 high; below 37.5 the width stays at 3.
            PushQuad(list, tm, {x + w, r.y + (r.height - h) * 0.5f, std::max(3.f, text->FontSize() * 0.08f), h}, nullptr, {},
                     Mul(text->color, {1, 1, 1, s.alpha}), s.clip);
        }
    }
}

void DrawListBuilder::DrawImage(const Image& image, const Affine& m, const State& s, DrawList& list) {
    ++graphics;
    Color color = Mul(image.color, image.tint);
    color.a *= s.alpha;
    if (color.a <= 0) return;
    float upp = 1;
    std::shared_ptr<const Pixels> px = SharedPixels(image, upp);
    const Rect full = RectMath::LocalRect(*image.Owner());
    // Without usable pixels the image is a plain coloured quad over the object's whole rectangle,
    // sliced or not.
    if (!px || px->width <= 0 || px->height <= 0) {
        PushQuad(list, m, ToRectF(full), nullptr, {}, color, s.clip);
        return;
    }
    const RectF whole{0, 0, static_cast<float>(px->width), static_cast<float>(px->height)};
    if (!image.Sliced()) {
        PushQuad(list, m, ToRectF(image.DrawRect()), px, whole, color, s.clip);
        return;
    }
    // nine slices: corners keep their size, edges and centre stretch
    const Rect r = full;
    const NineSlice n = image.Slices({r.width, r.height});
    const Border& u = n.units;
    const Border& p = n.pixels;
    // Four cut lines per axis bound three cells: xs and ys in layout units, us and vs in source
    // pixels. A rectangle 100 wide with borders of 20 gives xs 0, 20, 80, 100; a 30 pixel source
    // with borders of 10 gives us 0, 10, 20, 30, so 10 middle pixels stretch over 60 units.
    const float xs[4] = {r.x, r.x + u.left, r.x + r.width - u.right, r.x + r.width};
    const float ys[4] = {r.y, r.y + u.top, r.y + r.height - u.bottom, r.y + r.height};
    const float us[4] = {0, p.left, px->width - p.right, static_cast<float>(px->width)};
    const float vs[4] = {0, p.top, px->height - p.bottom, static_cast<float>(px->height)};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i)
            PushQuad(list, m, {xs[i], ys[j], xs[i + 1] - xs[i], ys[j + 1] - ys[j]}, px,
                     {us[i], vs[j], us[i + 1] - us[i], vs[j + 1] - vs[j]}, color, s.clip);
}

void DrawListBuilder::DrawText(const Text& text, const Affine& m, const State& s, DrawList& list) {
    ++graphics;
    Color color = Mul(text.color, text.tint);
    color.a *= s.alpha;
    if (color.a <= 0 || text.Runs().empty()) return;
    const Rect r = RectMath::LocalRect(*text.Owner());
    TextStyle style = StyleOf(text, r.width);
    // Replaces the nominal size from StyleOf, and has to come before the lookup because the style
    // decides the raster.
    style.size = text.FittedFontSize(r.width);
    auto image = texts.Lookup(SpansOf(text), style, density);
    // White leaves the colours of the raster and of the icons as they are; only alpha is applied.
    const Color glyphColor{1, 1, 1, color.a};
    const Vec2 size = image->size;
    float x = r.x, y = r.y;
    if (text.HorizontalAlign() == HAlign::Center) x = r.x + (r.width - size.x) * 0.5f;
    if (text.HorizontalAlign() == HAlign::Right) x = r.x + r.width - size.x;
    if (text.VerticalAlign() == VAlign::Middle) y = r.y + (r.height - size.y) * 0.5f;
    if (text.VerticalAlign() == VAlign::Bottom) y = r.y + r.height - size.y;
    // snap the block to whole output pixels when unrotated and unscaled, so glyphs stay sharp
    if (m.b == 0 && m.c == 0 && m.a == 1 && m.d == 1) {
        const Vec2 p = m.Apply({x, y});
        // At density 2 a block at 10.3 falls on pixel 20.6, which rounds to 21, or 10.5 units, so
        // x grows by 0.2.
        x += (std::round(p.x * density) / density) - p.x;
        y += (std::round(p.y * density) / density) - p.y;
    }
    if (image->pixels)
        PushQuad(list, m, {x, y, size.x, size.y}, image->pixels,
                 {0, 0, static_cast<float>(image->pixels->width), static_cast<float>(image->pixels->height)}, glyphColor,
                 s.clip);
    // Icon rectangles are relative to the block's corner, so they use x and y after alignment and
    // snapping and stay in place among the glyphs.
    for (const TextIconPlace& icon : image->icons) {
        TextRun run;
        run.kind = TextRun::Kind::Icon;
        run.sprite = icon.icon;
        run.index = icon.index;
        const Sprite* sprite = Text::ResolveIcon(run);
        if (!sprite || !sprite->pixels) continue;
        const auto& px = sprite->pixels;
        PushQuad(list, m, {x + icon.rect.x, y + icon.rect.y, icon.rect.w, icon.rect.h}, px,
                 {0, 0, static_cast<float>(px->width), static_cast<float>(px->height)}, glyphColor, s.clip);
    }
}
