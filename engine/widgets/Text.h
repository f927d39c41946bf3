#pragma once
// A text element: UTF-8 with line breaks ("\n", <br>), optional wrapping,
// alignment, an outline, and inline icon tags drawn as pictures in the line:
//
//     "Price 50 <sprite=\"DiamondAsset\" index=0>"
//
// The text is parsed into runs once per change; the renderer rasterises the
// runs (once per change, keyed by Version()) and draws icons through
// ResolveIcon. Also understood: <color=#RRGGBB[AA]>..</color>. Any other
// "<...>" is shown as written.
#include <functional>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/widgets/Graphic.h"

enum class HAlign { Left, Center, Right };
enum class VAlign { Top, Middle, Bottom };

struct TextRun {
    enum class Kind { Text, Icon, LineBreak };
    Kind kind = Kind::Text;
    std::string text;            // Text: the characters (no line breaks inside)
    std::string sprite;          // Icon: the sprite asset name ("DiamondAsset")
    int index = 0;               // Icon: which picture of that asset
    bool hasColor = false;       // Text: a <color> tag applies
    Color color;                 // Text: that colour (multiplied with the element's)
    bool operator==(const TextRun&) const = default;
};

std::vector<TextRun> ParseTextRuns(std::string_view text, bool richText = true);

class Text : public Graphic {
public:
    Text();
    Text(const Text&) = default;

    static constexpr const char* DISPLAY_FONT = "display";  // Comfortaa Bold: titles, amounts, buttons
    static constexpr const char* BODY_FONT = "body";        // Noto Sans

    const std::string& GetText() const { return text; }
    void SetText(std::string value);
    const std::string& Font() const { return font; }
    void SetFont(std::string name);
    float FontSize() const { return fontSize; }
    void SetFontSize(float size);
    HAlign HorizontalAlign() const { return hAlign; }
    VAlign VerticalAlign() const { return vAlign; }
    void SetAlignment(HAlign h, VAlign v);
    bool Wrap() const { return wrap; }
    void SetWrap(bool on);                    // false: lines only break at line breaks
    bool RichText() const { return richText; }
    void SetRichText(bool on);                // false: tags are shown as written
    float LineSpacing() const { return lineSpacing; }
    void SetLineSpacing(float factor);        // multiple of the font's line height
    Color OutlineColor() const { return outlineColor; }
    float OutlineWidth() const { return outlineWidth; }
    void SetOutline(Color c, float width);    // width 0: no outline
    bool ShrinkToFit() const { return shrinkToFit; }
    void SetShrinkToFit(bool on);             // true: a line wider than the rectangle is drawn smaller, never larger
    // The size the text is drawn at in a rectangle `width` wide: FontSize(),
    // or smaller so that the widest line and its outline fit when
    // ShrinkToFit(). Measured once per change of the text or the width.
    float FittedFontSize(float width) const;

    const std::vector<TextRun>& Runs() const { return runs; }  // parsed when the text changes
    uint64_t Version() const { return version; }                // changes with anything that alters the raster

    // Size the text wants: unwrapped width, and the height when wrapped at
    // maxWidth (unlimited when <= 0). Measured by the installed measurer.
    Vec2 PreferredSize(float maxWidth = 0) const;

    // How text is measured: the renderer installs one backed by the real
    // fonts; until then an estimate (0.55 em a character, icons 1 em) serves.
    using Measurer = std::function<Vec2(const Text& text, float maxWidth)>;
    static void SetMeasurer(Measurer m);
    static Vec2 EstimateSize(const Text& text, float maxWidth);

    // The picture for an icon run: atlas `sprite`'s index-th picture, else
    // the sprite of that name by path (index 0). Null when absent.
    static const Sprite* ResolveIcon(const TextRun& run);

    // Layouts: the graphic's keys, then "richText", "text", "font", "fontSize" (above 0), "alignment",
    // "verticalAlignment", "wrap", "lineSpacing", "outlineColor", "outlineWidth", "shrinkToFit".
    void Configure(const LayoutProps& p);

private:
    void Changed();
    std::string text;
    std::string font = BODY_FONT;
    float fontSize = 40;
    HAlign hAlign = HAlign::Left;
    VAlign vAlign = VAlign::Middle;
    bool wrap = true;
    bool richText = true;
    float lineSpacing = 1;
    Color outlineColor = Color::Black();
    float outlineWidth = 0;
    bool shrinkToFit = false;
    std::vector<TextRun> runs;
    uint64_t version = 1;
    mutable uint64_t measuredVersion = 0;
    mutable float measuredWidth = -1;
    mutable Vec2 measured;
    mutable uint64_t fittedVersion = 0;
    mutable float fittedWidth = -1;
    mutable float fitted = 0;
};
