/*
 * Parses marked-up text into runs and measures them. A new text or rich-text mode is parsed again
 * through Changed, while the other setters just raise the version; setting an equal value does
 * neither. PreferredSize and FittedFontSize each keep one result tagged with the version and
 * width, so a raised version is what makes them measure again. Measuring goes through one function
 * shared by all texts when it is installed, else through EstimateSize.
 */
#include "engine/widgets/Text.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "engine/scene/LayoutProps.h"

namespace {
// A local static is built on first use, so a call made while other globals are still being set up
// finds it ready. It starts empty, which PreferredSize tests for.
Text::Measurer& InstalledMeasurer() {
    static Text::Measurer m;
    return m;
}

// Accepts #RRGGBB or #RRGGBBAA, with or without matching quotes; out is untouched on failure.
bool ParseHexColor(std::string_view s, Color& out) {
    if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) s = s.substr(1, s.size() - 2);
    if (s.empty() || s[0] != '#') return false;
    s.remove_prefix(1);
    // At most eight digits, so v cannot overflow its 32 bits.
    if (s.size() != 6 && s.size() != 8) return false;
    uint32_t v = 0;
    for (char ch : s) {
        if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
        v = v * 16 + static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(ch)) ? ch - '0' : std::tolower(ch) - 'a' + 10);
    }
    if (s.size() == 6) {
        out = Color::Rgb(v);
    } else {
        // #FF000080 splits into FF0000 and 80, an alpha of 128 / 255, about 0.5.
        out = Color::Rgb(v >> 8, (v & 0xFF) / 255.0f);
    }
    return true;
}

// "key=value key2="value 2"" after the tag name; the tag's own "=value" comes in as key "".
struct TagAttrs {
    std::string name;
    std::vector<std::pair<std::string, std::string>> attrs;
    // The first of duplicate keys wins. The pointer leads into attrs, so it lasts as long as the
    // tag does. A key written without a value yields an empty string, not null.
    const std::string* Get(const std::string& key) const {
        for (auto& [k, v] : attrs)
            if (k == key) return &v;
        return nullptr;
    }
};

// Reads what stands between the angle brackets: sprite="Gem" index=2 gives the name sprite, the
// value Gem under the empty key, and index = 2. Returns false for a missing name, an unclosed
// quote or an empty key; out may then be half filled.
bool ParseTag(std::string_view body, TagAttrs& out) {
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < body.size() && body[i] == ' ') ++i;
    };
    auto readValue = [&](std::string& v) -> bool {
        if (i < body.size() && (body[i] == '"' || body[i] == '\'')) {
            const char q = body[i++];
            const size_t end = body.find(q, i);
            if (end == std::string_view::npos) return false;
            v = std::string(body.substr(i, end - i));
            i = end + 1;
            return true;
        }
        const size_t start = i;
        while (i < body.size() && body[i] != ' ') ++i;
        v = std::string(body.substr(start, i - start));
        return true;
    };
    // The slash counts as a name character, so closing tags arrive as /color. A body that starts
    // with a digit has no name and is refused below.
    const size_t start = i;
    while (i < body.size() && (std::isalpha(static_cast<unsigned char>(body[i])) || body[i] == '/')) ++i;
    out.name = std::string(body.substr(start, i - start));
    if (out.name.empty()) return false;
    // Names and keys match in either case; values keep theirs.
    for (char& ch : out.name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (i < body.size() && body[i] == '=') {
        ++i;
        std::string v;
        if (!readValue(v)) return false;
        out.attrs.emplace_back("", v);
    }
    while (true) {
        skipSpace();
        if (i >= body.size()) return true;
        const size_t ks = i;
        while (i < body.size() && body[i] != '=' && body[i] != ' ') ++i;
        std::string key(body.substr(ks, i - ks));
        // Reached when "=" follows a space, as in color =x.
        if (key.empty()) return false;
        for (char& ch : key) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string v;
        if (i < body.size() && body[i] == '=') {
            ++i;
            if (!readValue(v)) return false;
        }
        out.attrs.emplace_back(key, v);
    }
}

bool ParseIndex(const std::string& s, int& out) {
    // Six digits at most, so 999999 is the largest result and int cannot overflow. A sign is
    // refused as a non-digit.
    if (s.empty() || s.size() > 6) return false;
    int v = 0;
    for (char ch : s) {
        if (!std::isdigit(static_cast<unsigned char>(ch))) return false;
        v = v * 10 + (ch - '0');
    }
    out = v;
    return true;
}

// Counts the bytes that do not continue a character (10xxxxxx): é is C3 A9 and counts once.
size_t CodePoints(std::string_view s) {
    size_t n = 0;
    for (unsigned char ch : s)
        if ((ch & 0xC0) != 0x80) ++n;
    return n;
}
}  // namespace

// Walks the text once, gathering plain characters in pending. A recognised tag takes effect and is
// skipped; an unrecognised one falls through, so its opening bracket is added like a letter and
// the rest follows as text.
std::vector<TextRun> ParseTextRuns(std::string_view text, bool richText) {
    std::vector<TextRun> runs;
    std::vector<Color> colors;
    std::string pending;

    // Must run before the colour stack changes or another run is added, because the gathered text
    // takes the innermost colour of this moment.
    auto flush = [&] {
        if (pending.empty()) return;
        TextRun run;
        run.text = std::move(pending);
        // A moved-from string has unspecified content, so it is cleared before reuse.
        pending.clear();
        if (!colors.empty()) {
            run.hasColor = true;
            run.color = colors.back();
        }
        // Neighbours of equal colour are joined, so a tag that leaves the colour as it was does
        // not split the text.
        if (!runs.empty() && runs.back().kind == TextRun::Kind::Text && runs.back().hasColor == run.hasColor &&
            runs.back().color == run.color)
            runs.back().text += run.text;
        else
            runs.push_back(std::move(run));
    };
    auto lineBreak = [&] {
        flush();
        TextRun br;
        br.kind = TextRun::Kind::LineBreak;
        runs.push_back(br);
    };

    for (size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (ch == '\r') {
            // A \r\n pair counts as one break.
            if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
            lineBreak();
            continue;
        }
        if (ch == '\n') {
            lineBreak();
            continue;
        }
        if (ch == '<' && richText) {
            const size_t close = text.find('>', i + 1);
            const size_t nextOpen = text.find('<', i + 1);
            // A tag must close before the next opening bracket, so a lone "less than" sign stays
            // text and does not swallow a real tag after it.
            if (close != std::string_view::npos && (nextOpen == std::string_view::npos || nextOpen > close)) {
                TagAttrs tag;
                const std::string_view body = text.substr(i + 1, close - i - 1);
                if (ParseTag(body, tag)) {
                    bool used = true;
                    if (tag.name == "sprite") {
                        TextRun icon;
                        icon.kind = TextRun::Kind::Icon;
                        const std::string* own = tag.Get("");
                        const std::string* nameAttr = tag.Get("name");
                        const std::string* indexAttr = tag.Get("index");
                        int index = 0;
                        if (own && !own->empty() && !nameAttr && !indexAttr && ParseIndex(*own, index)) {
                            icon.index = index;  // <sprite=3>: a picture of the default asset
                        } else {
                            // The tag's own value wins over name=. An index= that is not a number
                            // rejects the whole tag, which is then shown as written.
                            icon.sprite = own ? *own : nameAttr ? *nameAttr : std::string{};
                            if (indexAttr && !ParseIndex(*indexAttr, icon.index)) used = false;
                        }
                        if (used) {
                            flush();
                            runs.push_back(icon);
                        }
                    } else if (tag.name == "br" && tag.attrs.empty()) {
                        lineBreak();
                    } else if (tag.name == "color") {
                        Color c;
                        const std::string* v = tag.Get("");
                        if (v && ParseHexColor(*v, c)) {
                            // The text gathered so far belongs to the previous colour.
                            flush();
                            colors.push_back(c);
                        } else {
                            used = false;
                        }
                    } else if (tag.name == "/color" && tag.attrs.empty()) {
                        flush();
                        // A stray closing tag is swallowed without effect; popping an empty vector
                        // would be undefined.
                        if (!colors.empty()) colors.pop_back();
                    } else {
                        used = false;
                    }
                    if (used) {
                        // Stops on the closing bracket; the loop's ++i steps past it.
                        i = close;
                        continue;
                    }
                }
            }
        }
        pending += ch;
    }
    flush();
    return runs;
}

Text::Text() { raycastTarget = true; }

void Text::Configure(const LayoutProps& p) {
    Graphic::Configure(p);
    // Set before the text, so the new text is parsed once and in the right mode.
    SetRichText(p.Bool("richText", richText));
    SetText(p.String("text", text));
    SetFont(p.String("font", font));
    const float size = p.Number("fontSize", fontSize);
    if (size <= 0) p.Fail("fontSize", "must be above 0");
    SetFontSize(size);
    SetAlignment(p.Enum("alignment", hAlign, {{"left", HAlign::Left}, {"center", HAlign::Center}, {"right", HAlign::Right}}),
                 p.Enum("verticalAlignment", vAlign, {{"top", VAlign::Top}, {"middle", VAlign::Middle}, {"bottom", VAlign::Bottom}}));
    SetWrap(p.Bool("wrap", wrap));
    SetLineSpacing(p.Number("lineSpacing", lineSpacing));
    SetOutline(p.ColorValue("outlineColor", outlineColor), p.Number("outlineWidth", outlineWidth));
    SetShrinkToFit(p.Bool("shrinkToFit", shrinkToFit));
}

void Text::SetShrinkToFit(bool on) {
    if (on == shrinkToFit) return;
    shrinkToFit = on;
    ++version;
}

// Scales the size by the room over the unwrapped width of the longest line. With size 40, width
// 200, outline 5 and a wanted width of 380, this gives 40 * 190 / 380 * 0.97 = 19.4.
float Text::FittedFontSize(float width) const {
    if (!shrinkToFit || width <= 0) return fontSize;
    // Holds one entry, so two widths asked for in turn are worked out each time. A const method
    // writes it, so calls on one object must not run in parallel.
    if (fittedVersion == version && fittedWidth == width) return fitted;
    const float room = width - 2 * outlineWidth;
    const float wants = PreferredSize(0).x;
    // Glyph widths do not scale quite linearly with hinting: keep a little slack.
    fitted = wants > room && wants > 0 ? fontSize * std::max(room, 0.f) / wants * 0.97f : fontSize;
    fittedVersion = version;
    fittedWidth = width;
    return fitted;
}

// The runs depend on the text and the rich-text mode alone, so just those two setters come here.
void Text::Changed() {
    runs = ParseTextRuns(text, richText);
    ++version;
}

void Text::SetText(std::string value) {
    // Setting the same text each frame costs a comparison and keeps the runs and cached sizes.
    if (value == text) return;
    text = std::move(value);
    Changed();
}

void Text::SetFont(std::string name) {
    if (name == font) return;
    font = std::move(name);
    ++version;
}

void Text::SetFontSize(float size) {
    if (size == fontSize) return;
    fontSize = size;
    ++version;
}

void Text::SetAlignment(HAlign h, VAlign v) {
    // Both alignments share one setter, so changing the pair raises the version once.
    if (h == hAlign && v == vAlign) return;
    hAlign = h;
    vAlign = v;
    ++version;
}

void Text::SetWrap(bool on) {
    if (on == wrap) return;
    wrap = on;
    ++version;
}

void Text::SetRichText(bool on) {
    if (on == richText) return;
    richText = on;
    Changed();
}

void Text::SetLineSpacing(float factor) {
    if (factor == lineSpacing) return;
    lineSpacing = factor;
    ++version;
}

void Text::SetOutline(Color c, float width) {
    if (c == outlineColor && width == outlineWidth) return;
    outlineColor = c;
    outlineWidth = width;
    ++version;
}

Vec2 Text::PreferredSize(float maxWidth) const {
    // Zero and below both mean unlimited and share one cache entry.
    if (maxWidth < 0) maxWidth = 0;
    if (measuredVersion == version && measuredWidth == maxWidth) return measured;
    const Measurer& m = InstalledMeasurer();
    measured = m ? m(*this, maxWidth) : EstimateSize(*this, maxWidth);
    measuredVersion = version;
    measuredWidth = maxWidth;
    return measured;
}

void Text::SetMeasurer(Measurer m) { InstalledMeasurer() = std::move(m); }

// Fills lines greedily, word by word. "Price 50" at size 40 takes 22 units a character; with a
// limit of 150, "Price " takes 132 and "50" another 44, so it wraps: 132 wide and 2 * 40 * 1.2 =
// 96 high at line spacing 1.
Vec2 Text::EstimateSize(const Text& t, float maxWidth) {
    const float em = t.fontSize;
    const float charW = 0.55f * em;
    const bool wrapping = t.wrap && maxWidth > 0;
    float widest = 0, line = 0;
    // Starts at one, so an empty text is still a line high.
    int lines = 1;
    auto place = [&](float w, bool breakable) {
        // Testing line > 0 lets a word wider than the limit stand on a line of its own, without an
        // empty line before it; words are not split. The 0.01 absorbs rounding error in the sums.
        if (wrapping && breakable && line > 0 && line + w > maxWidth + 0.01f) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        }
        line += w;
    };
    for (const TextRun& r : t.runs) {
        if (r.kind == TextRun::Kind::LineBreak) {
            widest = std::max(widest, line);
            line = 0;
            ++lines;
        } else if (r.kind == TextRun::Kind::Icon) {
            place(em, true);
        } else {
            size_t i = 0;
            while (i < r.text.size()) {  // words keep their trailing space
                size_t end = r.text.find(' ', i);
                end = end == std::string::npos ? r.text.size() : end + 1;
                place(static_cast<float>(CodePoints(std::string_view(r.text).substr(i, end - i))) * charW, true);
                i = end;
            }
        }
    }
    widest = std::max(widest, line);
    if (t.text.empty()) widest = 0;
    return {std::ceil(widest), std::ceil(lines * em * 1.2f * t.lineSpacing)};
}

// Falls back to a path for index 0 alone, since a path names a single picture; a higher index that
// the atlas lacks gives null.
const Sprite* Text::ResolveIcon(const TextRun& run) {
    Assets& assets = Assets::Get();
    const auto names = assets.AtlasNames(run.sprite);
    if (run.index >= 0 && static_cast<size_t>(run.index) < names.size())
        if (const Sprite* s = assets.FindInAtlas(run.sprite, names[static_cast<size_t>(run.index)])) return s;
    if (run.index == 0) return assets.Find(run.sprite);
    return nullptr;
}
