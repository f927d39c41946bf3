#pragma once
// Turns an interface tree into a DrawList: walks from the canvas root in
// tree order (parents under children, earlier siblings under later ones),
// skips inactive subtrees and hidden graphics, multiplies FadeGroup alphas
// down the tree, clips to RectMask rectangles, and draws every Image (sprite,
// live Pixels, nine slices), Text (through the TextCache, icons inline) and
// the caret of a focused InputField. It reads the widget model; it never
// changes it.
#include "engine/render/DrawList.h"
#include "engine/render/TextCache.h"

class Object;
class Image;
class Text;
struct Affine;

class DrawListBuilder {
public:
    explicit DrawListBuilder(TextCache& cache = TextCache::Get()) : texts(cache) {}

    // Replaces list.quads with what `root` shows; density picks the text raster size.
    void Build(const Object& root, float density, DrawList& list);
    size_t GraphicsVisited() const { return graphics; }   // graphics drawn by the last Build

private:
    struct State;
    void Visit(const Object& o, const Affine& localToWorld, State state, DrawList& list);
    void DrawImage(const Image& image, const Affine& m, const State& s, DrawList& list);
    void DrawText(const Text& text, const Affine& m, const State& s, DrawList& list);

    TextCache& texts;
    float density = 1;
    size_t graphics = 0;
};

struct TextStyle;
TextStyle StyleOf(const Text& text, float wrapWidth);   // the raster style of a Text element
std::vector<TextSpan> SpansOf(const Text& text);        // its parsed runs as rasteriser spans
