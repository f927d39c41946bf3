#pragma once
// Vector drawing for start-up art: a cairo image in canvas units, scaled to
// the screen's density, handed back as straight-alpha Pixels. Emoji glyphs
// and rasterised text can be painted into it as pictures.
#include <string>

#include "engine/core/Math.h"
#include "engine/image/Pixels.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;

class Paint {
public:
    Paint(float widthUnits, float heightUnits, float density);  // at least one pixel each way
    ~Paint();
    Paint(const Paint&) = delete;
    Paint& operator=(const Paint&) = delete;

    cairo_t* Cr() const { return cr; }     // draw in canvas units; (0,0) top-left
    int PixelWidth() const { return pw; }
    int PixelHeight() const { return ph; }
    float Density() const { return density; }
    Pixels Finish();                        // the picture, straight alpha

    // Small helpers over cairo that the art uses again and again.
    void SetColor(Color c);
    void RoundRect(float x, float y, float w, float h, float r);       // a path
    void Circle(float cx, float cy, float r);                          // a path
    void Star(float cx, float cy, float outer, float inner, int points, float rotationDeg = -90);  // a path
    cairo_pattern_t* Linear(float x0, float y0, float x1, float y1, Color a, Color b);  // caller destroys
    void FillLinear(float x0, float y0, float x1, float y1, Color a, Color b);  // fill (and clear) the path
    void FillRadial(float cx, float cy, float r, Color inner, Color outer);
    void Picture(const Pixels& p, float x, float y, float w, float h, float opacity = 1);  // scaled into the box
    // An emoji (Noto Color Emoji) centred at cx, cy, `size` units tall; a silhouette in `tint` when given.
    void Emoji(const std::string& utf8, float cx, float cy, float size, float opacity = 1, const Color* silhouette = nullptr);

private:
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pw = 1, ph = 1;
    float density = 1;
};

Pixels EmojiPixels(const std::string& utf8);   // the glyph at the font's 128 px strike (cached); empty when missing
