#pragma once
// Vector drawing for start-up art: an image in canvas units, scaled to the
// screen's density, handed back as straight-alpha Pixels. Emoji glyphs and
// rasterised text can be painted into it as pictures.
//
// Drawing works as in cairo, which does the work: add shapes to the path,
// then fill or stroke it (which uses the path up) or clip to it. Save and
// Restore bracket clips, transforms and the fill rule.
//
//     Paint p(128, 128, density);
//     p.Circle(64, 64, 60);
//     p.FillLinear(0, 0, 0, 128, top, bottom);
//     p.MoveTo(34, 66);
//     p.LineTo(56, 88);
//     p.Stroke(Color::White(), 16, {.roundJoins = true, .roundCaps = true});
#include <initializer_list>
#include <string>

#include "engine/core/Math.h"
#include "engine/image/Pixels.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

struct StrokeStyle {
    bool roundJoins = false;    // else mitred corners
    bool roundCaps = false;     // else open ends stop flat at the point
};

class Paint {
public:
    Paint(float widthUnits, float heightUnits, float density);  // at least one pixel each way
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    int PixelWidth() const { return pw; }
    int PixelHeight() const { return ph; }
    float Density() const { return density; }
    Pixels Finish();                        // the picture, straight alpha

    // The path, in canvas units; (0,0) top-left.
    void MoveTo(float x, float y);                                     // starts a new piece of the path
    void LineTo(float x, float y);
    void ClosePath();                                                  // back to where this piece started
    void Rect(float x, float y, float w, float h);
    void RoundRect(float x, float y, float w, float h, float r);
    void Circle(float cx, float cy, float r);
    void Star(float cx, float cy, float outer, float inner, int points, float rotationDeg = -90);

    // Filling and stroking the path (both clear it).
    struct Stop {
        double at;                                                     // 0 at the start point .. 1 at the end
        Color color;
    };
    void Fill(Color c);
    void FillLinear(float x0, float y0, float x1, float y1, Color a, Color b);          // a at (x0, y0) .. b at (x1, y1)
    void FillLinear(float x0, float y0, float x1, float y1, std::initializer_list<Stop> stops);
    void FillRadial(float cx, float cy, float r, Color inner, Color outer);
    void Stroke(Color c, float width, StrokeStyle style = {});        // width in canvas units
    void SetEvenOdd(bool on);              // fill rule for the fills that follow: overlaps make holes (a ring of two circles)

    // Clips and transforms, undone by the matching Restore.
    void Save();
    void Restore();
    void Clip();                           // narrows drawing to the path (and clears it)
    void Translate(float x, float y);
    void Rotate(float degrees);            // clockwise on screen

    // Pictures.
    void Picture(const Pixels& p, float x, float y, float w, float h, float opacity = 1);  // scaled into the box
    // An emoji (Noto Color Emoji) centred at cx, cy, `size` units tall; a silhouette in `tint` when given.
    void Emoji(const std::string& utf8, float cx, float cy, float size, float opacity = 1, const Color* silhouette = nullptr);
    // Another painting of the same density repeated like wallpaper over the
    // clip, pixel for pixel, from the current origin in the current transform.
    void Tile(Paint& tile, float opacity);

private:
    void SetColor(Color c);
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pw = 1, ph = 1;
    float density = 1;
};

Pixels EmojiPixels(const std::string& utf8);   // the glyph at the font's 128 px strike (cached); empty when missing
