/*
 * Turns styled text into pixel images and keeps them while they are in use. Build does all the
 * layout: it splits spans into tokens, wraps them into lines and merges neighbours of one colour
 * into pieces. It then draws the text pieces into one image, or stops at the block's size when
 * only measuring. Layout runs in pixels of the opened font, and results are divided back into
 * canvas units. Lookup finds an image by a byte string built from its arguments and rasterises on
 * a miss. EndFrame must run once a frame, as its counter ages the entries.
 */
#include "engine/render/TextCache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <cmath>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/image/Fonts.h"
#include "engine/image/PixelOps.h"
#include "engine/image/PngFile.h"

namespace {
// Compared only on every 30th frame, so an unused entry goes 121 to 150 frames after its last use.
constexpr uint64_t KEEP_FRAMES = 120;

struct Token {
    enum Kind { Word, Space, Icon, Break } kind;
    std::string text;
    std::string icon;
    int index = 0;
    bool hasColor = false;
    Color color;
};

// Words end at a space, a line break or the end of their span, so a word split across two spans is
// two tokens and may wrap between them. Going byte by byte works for UTF-8, where the bytes of
// longer characters never equal a space or newline.
std::vector<Token> Tokenise(const std::vector<TextSpan>& spans) {
    std::vector<Token> out;
    for (const TextSpan& s : spans) {
        if (!s.icon.empty()) {
            out.push_back({Token::Icon, {}, s.icon, s.iconIndex, false, Color::White()});
            continue;
        }
        std::string word;
        auto flush = [&] {
            if (!word.empty()) out.push_back({Token::Word, word, {}, 0, s.hasColor, s.color});
            word.clear();
        };
        for (char c : s.text) {
            if (c == '\n') {
                flush();
                out.push_back({Token::Break, {}, {}, 0, false, Color::White()});
            } else if (c == ' ') {
                flush();
                out.push_back({Token::Space, " ", {}, 0, s.hasColor, s.color});
            } else if (c != '\r') {
                word += c;
            }
        }
        flush();
    }
    return out;
}

int TextWidth(TTF_Font* font, const std::string& s) {
    int w = 0, h = 0;
    if (s.empty() || TTF_SizeUTF8(font, s.c_str(), &w, &h) != 0) return 0;
    return w;
}

// One piece of a laid-out line: merged text or one icon.
struct Piece {
    std::string text;
    std::string icon;
    int index = 0;
    int x = 0, width = 0;
    bool hasColor = false;
    Color color;
};

uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.f, 1.f) * 255.f + 0.5f); }

// The colour's alpha is left out because callers hand it to CompositeOver; applying it in both
// places would fade the text twice.
Pixels RenderRun(TTF_Font* font, const std::string& text, Color c) {
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, text.c_str(), SDL_Color{Byte(c.r), Byte(c.g), Byte(c.b), 255});
    if (!s) {
        LOG_WARN("text: cannot render \"{}\": {}", text, TTF_GetError());
        return {};
    }
    Pixels p = PixelsFromSurface(s);
    SDL_FreeSurface(s);
    return p;
}
}  // namespace

// Tries the name as an atlas, with index counting through its sprites, then, for index 0 only, as
// a single sprite.
const Sprite* FindIcon(const std::string& icon, int index) {
    Assets& assets = Assets::Get();
    const auto names = assets.AtlasNames(icon);
    if (index >= 0 && static_cast<size_t>(index) < names.size())
        if (const Sprite* s = assets.FindInAtlas(icon, names[static_cast<size_t>(index)])) return s;
    if (index == 0)
        if (const Sprite* s = assets.Find(icon)) return s;
    return nullptr;
}

Vec2 IconPixelSize(const std::string& icon, int index) {
    const Sprite* s = FindIcon(icon, index);
    if (!s || !s->pixels) return {0, 0};
    return {static_cast<float>(s->pixels->width), static_cast<float>(s->pixels->height)};
}

namespace {
TextImage Build(const std::vector<TextSpan>& spans, const TextStyle& style, float density, bool draw) {
    TextImage out;
    const int wantPx = std::max(1, static_cast<int>(std::lround(style.size * density)));
    TTF_Font* font = Fonts::Get().Open(style.font, wantPx);
    if (!font) return out;
    // Emoji are laid out at the fixed strike size whatever wantPx is. If the strike were 100 and
    // wantPx 50, scale would be 0.5 and, at density 1, pxPerUnit 2: lengths double for layout and
    // the finished image is halved.
    const int openPx = style.font == "NotoColorEmoji" || style.font == "emoji" ? Fonts::EMOJI_STRIKE : wantPx;
    const float scale = static_cast<float>(wantPx) / openPx;  // the emoji strike is drawn big, then scaled
    const float pxPerUnit = density / scale;                   // layout happens in the opened font's pixels
    const int outline = std::max(0, static_cast<int>(std::lround(style.outlineWidth * pxPerUnit)));
    const int wrap = style.wrapWidth > 0 ? static_cast<int>(style.wrapWidth * pxPerUnit) : 0;
    const int ascent = TTF_FontAscent(font);
    const int lineSkip = std::max(1, static_cast<int>(std::lround(TTF_FontLineSkip(font) * style.lineSpacing)));
    const int height = TTF_FontHeight(font);
    const int iconHeight = openPx;
    const int spaceWidth = TextWidth(font, " ");

    auto iconWidth = [&](const Token& t) {
        const Vec2 px = IconPixelSize(t.icon, t.index);
        // An unknown icon takes a square. With iconHeight 40, a 64 x 32 icon is 80 wide.
        if (px.y <= 0) return iconHeight;
        return static_cast<int>(std::lround(iconHeight * px.x / px.y));
    };

    // Greedy word wrap: a word moves to the next line when it would cross the wrap width.
    std::vector<std::vector<Token>> lines(1);
    int lineWidth = 0;
    for (const Token& t : Tokenise(spans)) {
        if (t.kind == Token::Break) {
            lines.emplace_back();
            lineWidth = 0;
            continue;
        }
        const int w = t.kind == Token::Word ? TextWidth(font, t.text) : t.kind == Token::Space ? spaceWidth : iconWidth(t);
        auto& line = lines.back();
        // A word wider than the wrap width stays whole on its own line; without this test it would
        // leave an empty line before it.
        const bool hasContent = std::any_of(line.begin(), line.end(), [](const Token& k) { return k.kind != Token::Space; });
        // With wrap 100 and 70 already used, a word of 35 would reach 105, so it moves down.
        if (t.kind != Token::Space && wrap > 0 && hasContent && lineWidth + w > wrap) {
            while (!lines.back().empty() && lines.back().back().kind == Token::Space) lines.back().pop_back();
            lines.emplace_back();
            lineWidth = 0;
        }
        // With wrapping on, lines begun by a newline lose leading spaces here too, but the first
        // line keeps its own.
        if (t.kind == Token::Space && lines.size() > 1 && lines.back().empty() && wrap > 0) continue;  // no leading space after a wrap
        lines.back().push_back(t);
        lineWidth += w;
    }

    // Merge runs of words and spaces into pieces, measured as drawn.
    std::vector<std::vector<Piece>> laid;
    std::vector<int> widths;
    int blockWidth = 0;
    for (auto& line : lines) {
        while (!line.empty() && line.back().kind == Token::Space) line.pop_back();
        std::vector<Piece> pieces;
        for (const Token& t : line) {
            if (t.kind == Token::Icon) {
                pieces.push_back({{}, t.icon, t.index, 0, iconWidth(t), false, Color::White()});
            } else {
                const bool sameColour = !pieces.empty() && pieces.back().icon.empty() &&
                                        pieces.back().hasColor == t.hasColor && pieces.back().color == t.color;
                if (!sameColour) pieces.push_back({{}, {}, 0, 0, 0, t.hasColor, t.color});
                pieces.back().text += t.text;
            }
        }
        int x = 0;
        for (Piece& p : pieces) {
            // Measured again on the merged text, since kerning between tokens can make it differ
            // from the summed widths used for wrapping.
            if (p.icon.empty()) p.width = TextWidth(font, p.text);
            p.x = x;
            x += p.width;
        }
        laid.push_back(std::move(pieces));
        widths.push_back(x);
        blockWidth = std::max(blockWidth, x);
    }
    out.lines = static_cast<int>(laid.size());
    // The last line adds its full height, not a skip: 3 lines with a skip of 50 and a height of 55
    // take 155. Empty text still counts as one line.
    const int blockHeight = (out.lines - 1) * lineSkip + height;
    if (blockWidth == 0 || !draw) {
        out.size = {(blockWidth + 2 * outline) / pxPerUnit, (blockHeight + 2 * outline) / pxPerUnit};
        return out;
    }

    Pixels image(blockWidth + 2 * outline, blockHeight + 2 * outline);
    bool anyGlyph = false;
    for (size_t li = 0; li < laid.size(); ++li) {
        // In a block 200 wide, a line of 150 moves 25 when centred and 50 when right-aligned.
        const int shift = style.align == TextAlign::Left     ? 0
                          : style.align == TextAlign::Center ? (blockWidth - widths[li]) / 2
                                                             : blockWidth - widths[li];
        const int top = static_cast<int>(li) * lineSkip;
        for (const Piece& p : laid[li]) {
            const int x = p.x + shift;
            if (!p.icon.empty()) {
                const float cy = top + ascent - 0.36f * openPx;  // centred on the capitals
                out.icons.push_back({p.icon, p.index,
                                     RectF{(x + outline) / pxPerUnit, (cy - iconHeight * 0.5f + outline) / pxPerUnit,
                                           p.width / pxPerUnit, iconHeight / pxPerUnit}});
                continue;
            }
            if (outline > 0) {
                // An outlined run is larger by the outline on every side, so the ring goes at x,
                // top and the glyphs are moved in by outline to sit in its middle. The outline is
                // a setting of the font itself; left on, it would change later measuring and
                // drawing with that font.
                TTF_SetFontOutline(font, outline);
                Pixels ring = RenderRun(font, p.text, style.outlineColor);
                TTF_SetFontOutline(font, 0);
                CompositeOver(image, ring, x, top, style.outlineColor.a * style.color.a);
            }
            const Color c = p.hasColor ? Color{p.color.r * style.color.r, p.color.g * style.color.g,
                                               p.color.b * style.color.b, p.color.a * style.color.a}
                                       : style.color;
            Pixels glyphs = RenderRun(font, p.text, c);
            CompositeOver(image, glyphs, x + outline, top + outline, c.a);
            anyGlyph = anyGlyph || glyphs.width > 0;
        }
    }
    if (scale != 1) image = Resample(image, std::max(1, static_cast<int>(std::lround(image.width * scale))),
                                     std::max(1, static_cast<int>(std::lround(image.height * scale))));
    out.size = {image.width / density, image.height / density};
    // Text of icons alone, or whose runs all failed to render, leaves pixels null while size and
    // icons are still set.
    if (anyGlyph) out.pixels = std::make_shared<Pixels>(std::move(image));
    return out;
}
}  // namespace

TextImage RasteriseText(const std::vector<TextSpan>& spans, const TextStyle& style, float density) {
    return Build(spans, style, density, true);
}

Vec2 MeasureText(const std::vector<TextSpan>& spans, const TextStyle& style, float density) {
    return Build(spans, style, density, false).size;
}

TextCache& TextCache::Get() {
    static TextCache cache;
    return cache;
}

std::shared_ptr<const TextImage> TextCache::Lookup(const std::vector<TextSpan>& spans, const TextStyle& style,
                                                   float density) {
    std::string key;
    key.reserve(64);
    for (const TextSpan& s : spans) {
        key += s.icon.empty() ? 'T' : 'I';
        key += s.icon.empty() ? s.text : s.icon + '#' + std::to_string(s.iconIndex);
        key += '\x1f';
    }
    // the numbers go in as raw bytes: exact, and far cheaper than formatting them every frame
    key += '|';
    key += style.font;
    key += '|';
    const float numbers[] = {style.size,           style.color.r,        style.color.g,        style.color.b,
                             style.color.a,        style.wrapWidth,      style.lineSpacing,    style.outlineColor.r,
                             style.outlineColor.g, style.outlineColor.b, style.outlineColor.a, style.outlineWidth,
                             density,              static_cast<float>(style.align)};
    key.append(reinterpret_cast<const char*>(numbers), sizeof numbers);
    auto it = entries.find(key);
    if (it == entries.end()) {
        ++rasterisations;
        // When the font does not open, the empty result is stored as well, so it is not tried
        // again while the entry lives. The 0 is replaced by the current frame just below.
        it = entries.emplace(std::move(key), Entry{std::make_shared<TextImage>(RasteriseText(spans, style, density)), 0})
                 .first;
    }
    it->second.lastUsed = frame;
    return it->second.image;
}

void TextCache::EndFrame() {
    ++frame;
    if (frame % 30 != 0) return;  // sweeping every frame would cost more than it frees
    std::erase_if(entries, [&](const auto& kv) { return frame - kv.second.lastUsed > KEEP_FRAMES; });
}

// Images already handed out stay alive through their shared pointers.
void TextCache::Clear() {
    entries.clear();
    rasterisations = 0;
}
