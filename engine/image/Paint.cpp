/*
 * Draws shapes, gradients, pictures and emoji onto a cairo surface and returns the result as
 * straight-alpha Pixels. Coordinates are canvas units, which the constructor's scale turns into
 * pixels. The path calls only collect an outline; the fills, Stroke and Clip then use it up, so
 * filling and stroking one shape takes building it twice. Emoji gets its glyph through Fonts and a
 * cache and passes it to Picture, which converts it to cairo's format. Clips, transforms and the
 * fill rule last until the matching Restore.
 */
#include "engine/image/Paint.h"

#include <SDL2/SDL_ttf.h>
#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <map>

#include "engine/core/Log.h"
#include "engine/image/Fonts.h"
#include "engine/image/PixelOps.h"
#include "engine/image/PngFile.h"

namespace {
// straight RGBA -> cairo's premultiplied native-endian ARGB
cairo_surface_t* ToCairo(const Pixels& p) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(p.width, 1), std::max(p.height, 1));
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < p.height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < p.width; ++x) {
            const uint32_t c = p.At(x, y);
            const uint32_t a = c >> 24;
            // Premultiplying scales each channel by alpha: red 255 at alpha 128 is stored as 128.
            // The channels also change places, since Pixels keep red in the lowest byte and cairo
            // keeps blue there.
            const uint32_t r = (c & 0xFF) * a / 255, g = ((c >> 8) & 0xFF) * a / 255, b = ((c >> 16) & 0xFF) * a / 255;
            row[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    cairo_surface_mark_dirty(s);
    return s;
}
}  // namespace

// Returns a copy, so a caller may recolour it without touching the cache. Apart from flags, a
// glyph that failed to render is cached empty and not retried.
Pixels EmojiPixels(const std::string& utf8) {
    static std::map<std::string, Pixels> cache;
    if (auto it = cache.find(utf8); it != cache.end()) return it->second;
    Pixels out;
    if (TTF_Font* font = Fonts::Get().Open("NotoColorEmoji", Fonts::EMOJI_STRIKE)) {
        if (SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255})) {
            out = PixelsFromSurface(s);
            SDL_FreeSurface(s);
        } else {
            LOG_WARN("art: emoji \"{}\" does not render: {}", utf8, TTF_GetError());
        }
    }
    // flags are drawn once each, lazily: keeping their big glyphs would only cost memory
    const bool flag = utf8.size() >= 3 && static_cast<unsigned char>(utf8[0]) == 0xF0 &&
                      static_cast<unsigned char>(utf8[1]) == 0x9F && static_cast<unsigned char>(utf8[2]) == 0x87;
    // The regional indicator letters that flags are made of share the UTF-8 prefix F0 9F 87.
    if (!flag) cache.emplace(utf8, out);
    return out;
}

Paint::Paint(float w, float h, float d) : density(d) {
    pw = std::max(1, static_cast<int>(std::lround(w * d)));
    ph = std::max(1, static_cast<int>(std::lround(h * d)));
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, pw, ph);
    cr = cairo_create(surface);
    // The scale comes from the rounded size, not from d, so the canvas fills the surface exactly:
    // w 10.3 at d 1.5 gives 15 pixels and a scale of 15 / 10.3, about 1.456. w and h must not be
    // 0.
    cairo_scale(cr, static_cast<double>(pw) / w, static_cast<double>(ph) / h);
}

Paint::~Paint() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
}

Pixels Paint::Finish() {
    cairo_surface_flush(surface);
    Pixels out(pw, ph);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < ph; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * stride);
        for (int x = 0; x < pw; ++x) {
            const uint32_t c = row[x];
            const uint32_t a = c >> 24;
            // A transparent pixel has no colour to recover, and a is the divisor below.
            if (a == 0) continue;
            // Undoes the premultiplication, rounding to nearest: 64 at alpha 128 gives (16320 +
            // 64) / 128 = 128.
            auto un = [a](uint32_t v) { return static_cast<uint8_t>(std::min(255u, (v * 255 + a / 2) / a)); };
            out.At(x, y) = Pixels::Pack(un((c >> 16) & 0xFF), un((c >> 8) & 0xFF), un(c & 0xFF), static_cast<uint8_t>(a));
        }
    }
    return out;
}

void Paint::SetColor(Color c) { cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a); }

void Paint::MoveTo(float x, float y) { cairo_move_to(cr, x, y); }
void Paint::LineTo(float x, float y) { cairo_line_to(cr, x, y); }
void Paint::ClosePath() { cairo_close_path(cr); }
void Paint::Rect(float x, float y, float w, float h) { cairo_rectangle(cr, x, y, w, h); }

void Paint::RoundRect(float x, float y, float w, float h, float r) {
    // A larger radius would make the corners overlap: 100 x 40 with r 30 gets r 20, a pill.
    r = std::min({r, w / 2, h / 2});
    // Without a new sub-path, cairo would draw a line from the current point to the first arc. It
    // also joins each arc to the next, which gives the straight sides.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void Paint::Circle(float cx, float cy, float r) {
    cairo_new_sub_path(cr);
    cairo_arc(cr, cx, cy, r, 0, 2 * M_PI);
    cairo_close_path(cr);
}

void Paint::Star(float cx, float cy, float outer, float inner, int points, float rotationDeg) {
    cairo_new_sub_path(cr);
    for (int i = 0; i < points * 2; ++i) {
        // Tips and notches alternate: 5 points make 10 corners 36 degrees apart. Angle 0 points
        // right and y grows downward, so rotationDeg -90 puts the first tip on top.
        const double a = (rotationDeg + i * 180.0 / points) * M_PI / 180;
        const double r = i % 2 ? inner : outer;
        if (i == 0) cairo_move_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
        else cairo_line_to(cr, cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cairo_close_path(cr);
}

void Paint::Fill(Color c) {
    SetColor(c);
    cairo_fill(cr);
}

void Paint::FillLinear(float x0, float y0, float x1, float y1, Color a, Color b) {
    FillLinear(x0, y0, x1, y1, {{0, a}, {1, b}});
}

void Paint::FillLinear(float x0, float y0, float x1, float y1, std::initializer_list<Stop> stops) {
    cairo_pattern_t* p = cairo_pattern_create_linear(x0, y0, x1, y1);
    for (const Stop& s : stops) cairo_pattern_add_color_stop_rgba(p, s.at, s.color.r, s.color.g, s.color.b, s.color.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Paint::FillRadial(float cx, float cy, float r, Color inner, Color outer) {
    cairo_pattern_t* p = cairo_pattern_create_radial(cx, cy, 0, cx, cy, r);
    cairo_pattern_add_color_stop_rgba(p, 0, inner.r, inner.g, inner.b, inner.a);
    cairo_pattern_add_color_stop_rgba(p, 1, outer.r, outer.g, outer.b, outer.a);
    cairo_set_source(cr, p);
    cairo_fill(cr);
    cairo_pattern_destroy(p);
}

void Paint::Stroke(Color c, float width, StrokeStyle style) {
    cairo_set_line_width(cr, width);
    cairo_set_line_join(cr, style.roundJoins ? CAIRO_LINE_JOIN_ROUND : CAIRO_LINE_JOIN_MITER);
    cairo_set_line_cap(cr, style.roundCaps ? CAIRO_LINE_CAP_ROUND : CAIRO_LINE_CAP_BUTT);
    SetColor(c);
    cairo_stroke(cr);
}

// With even-odd on, a shape inside another in the same path cuts a hole. The rule also applies to
// Clip.
void Paint::SetEvenOdd(bool on) { cairo_set_fill_rule(cr, on ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING); }

void Paint::Save() { cairo_save(cr); }
void Paint::Restore() { cairo_restore(cr); }
void Paint::Clip() { cairo_clip(cr); }
void Paint::Translate(float x, float y) { cairo_translate(cr, x, y); }
void Paint::Rotate(float degrees) { cairo_rotate(cr, degrees * M_PI / 180); }

void Paint::Picture(const Pixels& p, float x, float y, float w, float h, float opacity) {
    if (p.width <= 0 || p.height <= 0 || w <= 0 || h <= 0) return;
    // Shrink on the CPU first (box filter): cairo's own downscale of a 128 px glyph to 30 px aliases.
    const int tw = std::max(1, static_cast<int>(std::lround(w * density)));
    const int th = std::max(1, static_cast<int>(std::lround(h * density)));
    const Pixels sized = (tw < p.width || th < p.height) ? Resample(p, tw, th) : p;
    cairo_surface_t* s = ToCairo(sized);
    cairo_save(cr);
    cairo_translate(cr, x, y);
    // Maps the picture's pixels onto w x h: 128 pixels drawn at w 30 and density 2 were shrunk to
    // 60, so 0.5 here and 2 from the constructor make it one to one.
    cairo_scale(cr, w / sized.width, h / sized.height);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
    cairo_paint_with_alpha(cr, opacity);
    cairo_restore(cr);
    cairo_surface_destroy(s);
}

void Paint::Emoji(const std::string& utf8, float cx, float cy, float size, float opacity, const Color* silhouette) {
    Pixels glyph = EmojiPixels(utf8);
    if (glyph.width <= 0) return;
    if (silhouette) {
        // Each pixel takes the silhouette's colour and keeps only its own alpha, times the
        // silhouette's.
        for (uint32_t& t : glyph.rgba)
            t = Pixels::Pack(static_cast<uint8_t>(silhouette->r * 255), static_cast<uint8_t>(silhouette->g * 255),
                             static_cast<uint8_t>(silhouette->b * 255), static_cast<uint8_t>((t >> 24) * silhouette->a));
    }
    // size is the height and the width follows the glyph's shape: 136 x 128 at size 32 is 34 wide.
    const float w = size * glyph.width / glyph.height;
    Picture(glyph, cx - w / 2, cy - size / 2, w, size, opacity);
}

void Paint::Tile(Paint& tile, float opacity) {
    cairo_surface_flush(tile.surface);
    cairo_save(cr);
    const double s = 1.0 / density;  // one tile pixel per pixel here
    cairo_scale(cr, s, s);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(tile.surface);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_REPEAT);
    cairo_set_source(cr, pattern);
    // This paints the whole clip region, so a caller limits the pattern with Clip first. At
    // density 2, a tile 16 pixels wide repeats every 8 units.
    cairo_paint_with_alpha(cr, opacity);
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}
