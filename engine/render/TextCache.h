#pragma once
// Text turned into pixels, once per change. A text is a list of spans
// (plain UTF-8 runs and inline icons such as <sprite="DiamondAsset" index=0>);
// the rasteriser wraps it into lines, draws the glyphs into one image and
// places each icon as a rectangle in the line, for the caller to draw as an
// image. The cache key is everything that changes the pixels (spans, font,
// size, colour, outline, wrap width, alignment, line spacing, density), so
// a text that does not change is never rasterised again.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Math.h"
#include "engine/image/Pixels.h"
#include "engine/render/DrawList.h"

struct TextSpan {
    std::string text;        // UTF-8; "\n" breaks the line
    std::string icon;        // non-empty: an inline icon (icon set name), text ignored
    int iconIndex = 0;
    bool hasColor = false;   // text drawn in `color` times the style's colour
    Color color;
};

enum class TextAlign { Left, Center, Right };

struct TextStyle {
    std::string font = "NotoSans";
    float size = 40;                    // canvas units (em size)
    Color color = Color::White();
    float wrapWidth = 0;                // canvas units; 0 or less: one line per "\n"
    TextAlign align = TextAlign::Left;  // of each line inside the block
    float lineSpacing = 1;              // multiple of the font's line height
    Color outlineColor = Color::Black();
    float outlineWidth = 0;             // canvas units; 0: no outline
};

struct TextIconPlace {
    std::string icon;                   // icon set name as written in the tag
    int index = 0;
    RectF rect;                         // canvas units from the block's top-left corner
};

struct TextImage {
    std::shared_ptr<const Pixels> pixels;  // glyphs only; null when the text has none
    Vec2 size;                             // the block in canvas units (glyphs and icons)
    std::vector<TextIconPlace> icons;
    int lines = 0;
};

// Where inline icons come from: their pixel aspect decides their width in the line.
Vec2 IconPixelSize(const std::string& icon, int index);   // 0,0 when the icon is unknown
struct Sprite;
const Sprite* FindIcon(const std::string& icon, int index);  // the sprite an icon tag names, null when absent

class TextCache {
public:
    static TextCache& Get();                                 // the game's cache

    // The image for this text at this density; rasterised only when absent.
    std::shared_ptr<const TextImage> Lookup(const std::vector<TextSpan>& spans, const TextStyle& style, float density);
    void EndFrame();                     // forgets texts not used for a while (~2 s of frames)
    size_t Rasterisations() const { return rasterisations; }  // how many times text was drawn into pixels
    size_t Entries() const { return entries.size(); }
    void Clear();

private:
    struct Entry {
        std::shared_ptr<const TextImage> image;
        uint64_t lastUsed = 0;
    };
    std::unordered_map<std::string, Entry> entries;
    uint64_t frame = 0;
    size_t rasterisations = 0;
};

// Rasterise without caching (the cache calls this).
TextImage RasteriseText(const std::vector<TextSpan>& spans, const TextStyle& style, float density);
// The block size RasteriseText would give, in canvas units, without drawing
// (layout groups ask this). Measured at density 1 unless told.
Vec2 MeasureText(const std::vector<TextSpan>& spans, const TextStyle& style, float density = 1);
