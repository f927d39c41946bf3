/*
 * Paints the game's pictures in code and registers them with Assets. Sizes are in units; the
 * density says how many pixels a unit gets. Build runs the builders, which draw through Paint and
 * register through Builder, optionally keeping each finished sprite for a cache. AddDrawn is the
 * short way: it registers sprites kept earlier, which must come from the same density. Flags take
 * a third path, registered as recipes that draw on first look-up, so both ways call BuildFlags.
 */
#include "game/art/Art.h"

// Sections, in order:
//   the picture lists and the ten games' palettes
//   painting helpers: titles, motif patterns, gloss
//   single pictures: card backgrounds, thumbnails, icons, buttons, panels, rings, avatars
//   builders: the UI sprites, the games, the people, the flags (drawn on first look-up)
//   the public entry points: CountryCodes, MakeCover, BuildAll

#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/image/Paint.h"
#include "engine/render/TextCache.h"

namespace Art {
// The same ten names, in the same order, as the table in Games(), which the pictures are made
// from; a new game needs an entry in both.
const std::vector<std::string> GAMES = {"FrozenMountain", "GoldRush",         "VegasLottery", "GoldenRabbit",
                                        "Lucky7",         "EgyptianFortunes", "MoneyTree",    "PiggyBank",
                                        "PotOfGold",      "TreasureHunt"};

// The names that BuildUi registers in uiAtlas. BuildUi does not read this list, so a sprite added
// there has to be added here by hand.
const std::vector<std::string> UI_SPRITES = {
    "Coin",          "reward_icon_gold", "Gem",          "reward_icon_gem", "DiamondAsset", "UI_Icon_Diamond",
    "Star",          "StarAsset",        "exp_icon256",  "CandyAsset",      "Trophy",       "Padlock",
    "Gift",          "Button_Green",     "Button_Blue",  "Button_Red",      "Button_Grey",  "Button_Gold",
    "Button_Violet", "Panel",            "Panel_Light",  "Plate",           "Checkmark",    "Close",
    "Back",          "Slider_Track",     "Slider_Fill",  "Slider_Handle",   "Glow",         "Shadow",
    "Backdrop",      "Badge",            "Tooltip",      "Dropdown_Arrow",  "Input_Field",
    "Gear",          "MatchMarker"};

namespace {
struct Game {
    // Part of the asset paths, as in Cards/bgs/GoldRush_bg, and split into words for the title
    // picture, so renaming a game changes its look-ups.
    std::string name;
    Color a, b;              // palette: light and deep
    Color ink;               // motif silhouette colour
    // The motifs are emoji drawn as silhouettes in the background pattern. The hero is the
    // thumbnail's large emoji, except that "7" is drawn as title text.
    std::string motif1, motif2, hero;
};

const std::vector<Game>& Games() {
    static const std::vector<Game> games = {
        {"FrozenMountain", Color::Rgb(0xBFE9FF), Color::Rgb(0x2A7BC8), Color::Rgb(0xFFFFFF), "\u2744\uFE0F",
         "\U0001F3D4\uFE0F", "\U0001F3D4\uFE0F"},
        {"GoldRush", Color::Rgb(0xF7C843), Color::Rgb(0x6B3E1B), Color::Rgb(0xFFF1B8), "\u26CF\uFE0F", "\U0001FAA8",
         "\u26CF\uFE0F"},
        {"VegasLottery", Color::Rgb(0xFF3FA4), Color::Rgb(0x3E1A8C), Color::Rgb(0xFFD1F0), "\U0001F3B2", "\u2728",
         "\U0001F3B2"},
        {"GoldenRabbit", Color::Rgb(0xE0303F), Color::Rgb(0x8A1020), Color::Rgb(0xF8CF58), "\U0001F407", "\U0001F3EE",
         "\U0001F407"},
        {"Lucky7", Color::Rgb(0xFF5A5A), Color::Rgb(0xB0101A), Color::Rgb(0xFFFFFF), "7\uFE0F\u20E3", "\U0001F352",
         "7"},
        {"EgyptianFortunes", Color::Rgb(0xF1D9A0), Color::Rgb(0x138E8A), Color::Rgb(0x0B5F5C), "\U0001F42B",
         "\U0001FAB2", "\U0001FAB2"},
        {"MoneyTree", Color::Rgb(0x47C46B), Color::Rgb(0x17663A), Color::Rgb(0xF6D365), "\U0001F333", "\U0001F4B5",
         "\U0001F333"},
        {"PiggyBank", Color::Rgb(0xFFC1D9), Color::Rgb(0xE05A8E), Color::Rgb(0xFFF3E0), "\U0001F437", "\U0001FA99",
         "\U0001F437"},
        {"PotOfGold", Color::Rgb(0x2FCB7A), Color::Rgb(0x0B6B3F), Color::Rgb(0xF7D046), "\U0001F308", "\U0001F340",
         "\U0001F340"},
        {"TreasureHunt", Color::Rgb(0x2BB3B1), Color::Rgb(0x6B4022), Color::Rgb(0xF2E1B6), "\U0001F5FA\uFE0F",
         "\U0001F511", "\U0001F5FA\uFE0F"},
    };
    return games;
}

struct Builder {
    // A reference, so the builder must not outlive the Assets it fills.
    Assets& assets;
    // Pixels per unit.
    float d;
    std::vector<CachedSprite>* drawn = nullptr;  // every eager picture, as added, when kept for a cache
    // Counts registrations, not drawings: two names for one picture count twice, and a flag counts
    // before it is drawn.
    int count = 0;

    // Here 1 / d is the size of a pixel in units: at density 2 a 128-unit picture has 256 pixels,
    // and 256 * 0.5 is 128 again. The slice is in pixels, so callers multiply it by the density.
    Sprite Make(const std::string& name, Pixels p, SpriteSlice slice = {}) {
        return Sprite{name, std::make_shared<Pixels>(std::move(p)), 1 / d, slice};
    }
    // Takes the pixels by value and moves them on; a caller that still needs its picture passes a
    // copy.
    void AddPath(const std::string& path, Pixels p, SpriteSlice slice = {}) {
        Keep({}, assets.Add(Make(path, std::move(p), slice)));
    }
    // Copies the pixels, so one picture can be registered under several names.
    void AddAtlas(const std::string& atlas, const std::string& name, const Pixels& p, SpriteSlice slice = {}) {
        Keep(atlas, assets.AddToAtlas(atlas, Make(name, p, slice)));
    }
    void Keep(const std::string& atlas, const Sprite& added) {
        if (drawn) drawn->push_back({atlas, added});
        ++count;
    }
};

// t = 0 gives a and t = 1 gives b; alpha is blended too.
Color Mix(Color a, Color b, float t) { return {Lerp(a.r, b.r, t), Lerp(a.g, b.g, t), Lerp(a.b, b.b, t), Lerp(a.a, b.a, t)}; }

// Display text (Comfortaa with an outline) as a picture.
Pixels Title(const std::string& text, float size, Color fill, Color outline, float density, float outlineWidth = 0) {
    TextStyle style;
    style.font = "Comfortaa";
    style.size = size;
    style.color = fill;
    style.outlineColor = outline;
    // An outline width of 0 means 8% of the text size, not no outline: size 100 gets 8 units.
    style.outlineWidth = outlineWidth > 0 ? outlineWidth : size * 0.08f;
    style.align = TextAlign::Center;
    TextImage img = RasteriseText({TextSpan{text, {}, 0, false, {}}}, style, density);
    // Text that produced no picture gives an empty one, so callers can read its width and height
    // without a null test.
    return img.pixels ? *img.pixels : Pixels{};
}

// Puts a space before a capital that follows a non-capital and before a digit that follows a
// non-digit: PotOfGold becomes Pot Of Gold and Lucky7 becomes Lucky 7. Neighbouring capitals stay
// together.
std::string Spaced(const std::string& camel) {
    std::string out;
    for (size_t i = 0; i < camel.size(); ++i) {
        const char c = camel[i];
        if (i > 0 && std::isupper(static_cast<unsigned char>(c)) && !std::isupper(static_cast<unsigned char>(camel[i - 1])))
            out += ' ';
        if (i > 0 && std::isdigit(static_cast<unsigned char>(c)) && !std::isdigit(static_cast<unsigned char>(camel[i - 1])))
            out += ' ';
        out += c;
    }
    return out;
}

// A tile of motif silhouettes, repeated over a rectangle as a faint pattern.
void MotifPattern(Paint& p, const Game& g, float w, float h, float opacity, float step = 170) {
    // The tile is two steps square, with a motif in the middle of each quarter: large ones on one
    // diagonal, smaller and fainter ones on the other. With a step of 170 the centres are at 85
    // and 255.
    Paint tile(step * 2, step * 2, p.Density());
    const Color ink = g.ink;
    tile.Emoji(g.motif1, step * 0.5f, step * 0.5f, step * 0.55f, 1, &ink);
    tile.Emoji(g.motif2, step * 1.5f, step * 1.5f, step * 0.55f, 1, &ink);
    tile.Emoji(g.motif2, step * 1.5f, step * 0.5f, step * 0.32f, 0.7f, &ink);
    tile.Emoji(g.motif1, step * 0.5f, step * 1.5f, step * 0.32f, 0.7f, &ink);
    // Save and Restore keep the clip and the rotation from leaking into what the caller draws
    // next.
    p.Save();
    p.Rect(0, 0, w, h);
    p.Clip();
    // Turns the pattern about the middle of the area. The second translate then centres a
    // rectangle of twice the size there, so the tilted pattern still reaches the corners, which a
    // w by h one would leave bare.
    p.Translate(w / 2, h / 2);
    p.Rotate(-12);
    p.Translate(-w, -h);
    p.Rect(0, 0, 2 * w, 2 * h);
    p.Clip();
    p.Tile(tile, opacity);
    p.Restore();
}

// Lays a white sheen over the top half of a body with the given rectangle and corner radius,
// fading from 0.35 to 0.02. The body itself is the clip, so the sheen cannot spill past its
// corners.
void Gloss(Paint& p, float x, float y, float w, float h, float r) {
    p.Save();
    p.RoundRect(x, y, w, h, r);
    p.Clip();
    p.RoundRect(x + w * 0.04f, y + h * 0.03f, w * 0.92f, h * 0.45f, r * 0.8f);
    p.FillLinear(0, y, 0, y + h * 0.5f, {1, 1, 1, 0.35f}, {1, 1, 1, 0.02f});
    p.Restore();
}

Pixels CardBackground(const Game& g, float density) {
    const float w = 960, h = 1400;
    Paint p(w, h, density);
    p.RoundRect(0, 0, w, h, 48);
    p.FillLinear(0, 0, w * 0.35f, h, g.a, g.b);
    p.Save();
    // The shape is laid again as a clip, which keeps the pattern and the light inside the rounded
    // corners.
    p.RoundRect(0, 0, w, h, 48);
    p.Clip();
    MotifPattern(p, g, w, h, 0.16f);
    // a soft light in the upper middle, darker corners
    p.Rect(0, 0, w, h);
    p.FillRadial(w * 0.5f, h * 0.3f, h * 0.8f, {1, 1, 1, 0.18f}, {0, 0, 0, 0.22f});
    p.Restore();
    // Drawn after Restore, outside the clip. Inset by 8 with a width of 10, the rim covers 3 to 13
    // units from the edge, so the picture's border does not cut it.
    p.RoundRect(8, 8, w - 16, h - 16, 42);
    p.Stroke({1, 1, 1, 0.55f}, 10);
    return p.Finish();
}

Pixels Thumbnail(const Game& g, float density, bool grey = false) {
    const float w = 480, h = 400, r = 40;
    Paint p(w, h, density);
    Color a = g.a, b = g.b;
    // The grey form ignores the game altogether: fixed colours here, no motif pattern, and a fixed
    // emoji in place of the hero.
    if (grey) a = Color::Rgb(0x9A9AA8), b = Color::Rgb(0x4A4A5A);
    // drop shadow, body, pattern, hero, gloss, rim
    p.RoundRect(6, 14, w - 12, h - 16, r);
    p.Fill({0, 0, 0, 0.35f});
    // The body ends at 388 of 400 while the shadow runs down to 398, so a dark strip shows beneath
    // it.
    p.RoundRect(4, 4, w - 8, h - 16, r);
    p.FillLinear(0, 0, w * 0.3f, h, a, b);
    p.Save();
    p.RoundRect(4, 4, w - 8, h - 16, r);
    p.Clip();
    if (!grey) MotifPattern(p, g, w, h, 0.18f, 120);
    p.Rect(0, 0, w, h);
    p.FillRadial(w / 2, h * 0.45f, w * 0.55f, {1, 1, 1, 0.35f}, {1, 1, 1, 0});
    p.Restore();
    if (grey) {
        p.Emoji("\U0001F3B0", w / 2, h * 0.46f, 200);
    } else if (g.hero == "7") {
        Pixels seven = Title("7", 260, Color::Rgb(0xE8141E), Color::White(), density, 16);
        // Pixels back to units: Picture places and sizes in units, while the title's width and
        // height are in pixels.
        const float sw = seven.width / density, sh = seven.height / density;
        p.Picture(seven, (w - sw) / 2, h * 0.46f - sh / 2, sw, sh);
    } else {
        p.Emoji(g.hero, w / 2, h * 0.46f, 220);
    }
    Gloss(p, 4, 4, w - 8, h - 16, r);
    // Inset from the body by 3, half the stroke's width, so the rim's outer edge falls on the
    // body's edge.
    p.RoundRect(7, 7, w - 14, h - 22, r - 3);
    p.Stroke({1, 1, 1, 0.8f}, 6);
    return p.Finish();
}

Pixels Plate(float size, float density, Color rim) {
    Paint p(size, size, density);
    const float c = size / 2;
    p.Circle(c, c + size * 0.03f, c * 0.94f);
    p.Fill({0, 0, 0, 0.3f});
    p.Circle(c, c, c * 0.92f);
    p.FillLinear(0, 0, 0, size, Mix(rim, Color::White(), 0.4f), rim);
    p.Circle(c, c, c * 0.8f);
    p.FillRadial(c, c * 0.8f, c, Color::Rgb(0xFFFFFF), Color::Rgb(0xDCD6EE));
    return p.Finish();
}

// The index must be 0 to 14, as it is used on the table unchecked. Rims change at 7 and at 11, so
// 0 to 6, 7 to 10 and 11 to 14 share a colour each.
Pixels CardIcon(int index, float density) {
    static const char* emoji[15] = {"\U0001F34B", "\U0001F352", "\U0001F347", "\U0001F349", "\U0001F514",
                                    "\U0001F340", "\u2B50",     "\U0001FA99", "\U0001F4B0", "\U0001F4B5",
                                    "\U0001F48E", nullptr,      "\U0001F451", "\U0001F48D", "\U0001F3B0"};
    const float size = 160;
    // plates climb with value: silver, then gold for the top prizes
    const Color rim = index >= 11 ? Color::Rgb(0xE0A81E) : index >= 7 ? Color::Rgb(0xB06AE0) : Color::Rgb(0x8E9AB8);
    Pixels plate = Plate(size, density, rim);
    Paint p(size, size, density);
    p.Picture(plate, 0, 0, size, size);
    // The null entry, index 11, is the one drawn as a red 7 in title text.
    if (emoji[index]) {
        p.Emoji(emoji[index], size / 2, size / 2, size * 0.62f);
    } else {
        Pixels seven = Title("7", 120, Color::Rgb(0xE8141E), Color::Rgb(0x5A0008), density, 8);
        const float sw = seven.width / density, sh = seven.height / density;
        p.Picture(seven, (size - sw) / 2, (size - sh) / 2, sw, sh);
    }
    return p.Finish();
}

Pixels Coin(float size, float density) {
    Paint p(size, size, density);
    const float c = size / 2;
    p.Circle(c, c, c * 0.96f);
    p.FillLinear(0, 0, size, size, Color::Rgb(0xFFE37A), Color::Rgb(0xC98A06));
    p.Circle(c, c, c * 0.76f);
    // This gradient runs along the other diagonal from the rim's, so the face stands out from the
    // rim.
    p.FillLinear(0, size, size, 0, Color::Rgb(0xFFF2B0), Color::Rgb(0xE0A010));
    p.Star(c, c * 1.02f, c * 0.48f, c * 0.2f, 5);
    p.FillLinear(0, 0, 0, size, Color::Rgb(0xFFFBE0), Color::Rgb(0xF0B830));
    p.Circle(c, c, c * 0.96f);
    // The stroke is 0.06 of the radius wide and centred at 0.96, so it ends at 0.99, inside the
    // picture.
    p.Stroke(Color::Rgb(0x9A6400), size * 0.03f);
    return p.Finish();
}

Pixels Gem(float size, float density) {
    Paint p(size, size, density);
    const float s = size;
    // crown (top facets) and pavilion (point)
    auto poly = [&](std::initializer_list<Vec2> pts, Color a, Color b) {
        bool first = true;
        for (Vec2 v : pts) {
            if (first) p.MoveTo(v.x * s, v.y * s);
            else p.LineTo(v.x * s, v.y * s);
            first = false;
        }
        p.ClosePath();
        p.FillLinear(0, 0, s, s, a, b);
    };
    // The whole outline comes first and the facets go on top. Areas without a facet of their own,
    // such as the lower right, show this base gradient, so the order matters.
    poly({{0.06f, 0.38f}, {0.26f, 0.14f}, {0.74f, 0.14f}, {0.94f, 0.38f}, {0.5f, 0.92f}}, Color::Rgb(0x7FE8FF), Color::Rgb(0x6A2FD8));
    poly({{0.26f, 0.14f}, {0.5f, 0.14f}, {0.36f, 0.38f}}, Color::Rgb(0xD9FBFF), Color::Rgb(0x9FE6FF));
    poly({{0.5f, 0.14f}, {0.74f, 0.14f}, {0.64f, 0.38f}}, Color::Rgb(0xB8F1FF), Color::Rgb(0x7AC8FF));
    poly({{0.36f, 0.38f}, {0.64f, 0.38f}, {0.5f, 0.92f}}, Color::Rgb(0x9BDFFF), Color::Rgb(0x8A5CF0));
    poly({{0.06f, 0.38f}, {0.36f, 0.38f}, {0.5f, 0.92f}}, Color::Rgb(0x58C8F8), Color::Rgb(0x5420B8));
    // The line across the widest part and the outline form one path, so a single stroke draws both
    // at even opacity where they meet.
    p.MoveTo(0.06f * s, 0.38f * s);
    p.LineTo(0.94f * s, 0.38f * s);
    p.MoveTo(0.06f * s, 0.38f * s);
    p.LineTo(0.26f * s, 0.14f * s);
    p.LineTo(0.74f * s, 0.14f * s);
    p.LineTo(0.94f * s, 0.38f * s);
    p.LineTo(0.5f * s, 0.92f * s);
    p.ClosePath();
    p.Stroke({1, 1, 1, 0.8f}, s * 0.025f, {.roundJoins = true});
    return p.Finish();
}

Pixels StarIcon(float size, float density, const std::string& label = "") {
    Paint p(size, size, density);
    const float c = size / 2;
    p.Star(c, c * 1.06f, c * 0.98f, c * 0.45f, 5);
    p.FillLinear(0, 0, 0, size, Color::Rgb(0xFFF07A), Color::Rgb(0xF29A0A));
    p.Star(c, c * 1.06f, c * 0.98f, c * 0.45f, 5);
    p.Stroke(Color::Rgb(0xB8620A), size * 0.035f, {.roundJoins = true});
    // An empty label gives the plain star. At size 256 the label's text is about 72 units high in
    // type size and sits slightly below the middle.
    if (!label.empty()) {
        Pixels t = Title(label, size * 0.28f, Color::White(), Color::Rgb(0x8A3A00), density);
        const float tw = t.width / density, th = t.height / density;
        p.Picture(t, (size - tw) / 2, c * 1.1f - th / 2, tw, th);
    }
    return p.Finish();
}

// A stretchable rounded button: gradient body, darker base, gloss. Sliced 40 units each side.
Pixels ButtonPicture(Color top, Color bottom, float density) {
    const float w = 240, h = 130, r = 40;
    Paint p(w, h, density);
    // The dark base reaches down to 128 and the body to 118, so ten units of base show as a lower
    // lip.
    p.RoundRect(2, 10, w - 4, h - 12, r);
    p.Fill(Mix(bottom, Color::Black(), 0.45f));
    p.RoundRect(2, 2, w - 4, h - 14, r);
    p.FillLinear(0, 2, 0, h - 12, top, bottom);
    Gloss(p, 2, 2, w - 4, h - 14, r);
    // Inset by half the stroke's width, which puts the rim's outer edge on the body's edge.
    p.RoundRect(3.5f, 3.5f, w - 7, h - 17, r - 1.5f);
    p.Stroke({1, 1, 1, 0.45f}, 3);
    return p.Finish();
}

// The corner radius of 48 plus the inset of 2 makes 50, the slice BuildUi gives these panels, so
// the curves lie in the parts that keep their shape. A larger radius needs a larger slice.
Pixels PanelPicture(Color top, Color bottom, Color rim, float density) {
    const float w = 200, h = 200, r = 48;
    Paint p(w, h, density);
    p.RoundRect(2, 2, w - 4, h - 4, r);
    p.FillLinear(0, 0, 0, h, top, bottom);
    p.RoundRect(5, 5, w - 10, h - 10, r - 3);
    p.Stroke(rim, 6);
    return p.Finish();
}

Pixels Ring(Color light, Color deep, int tier, float density) {
    const float s = 300, c = s / 2;
    Paint p(s, s, density);
    // Under the even-odd rule two nested circles fill just the band between them, radius 120 to
    // 147, and leave the middle open for the avatar. It is switched off again before the solid
    // shapes that follow.
    p.SetEvenOdd(true);
    p.Circle(c, c, c * 0.98f);
    p.Circle(c, c, c * 0.80f);
    p.FillLinear(0, 0, s, s, light, deep);
    p.SetEvenOdd(false);
    // 0.89 is halfway between 0.80 and 0.98, so the highlight runs along the middle of the band.
    p.Circle(c, c, c * 0.89f);
    p.Stroke({1, 1, 1, 0.45f}, c * 0.04f);
    // tier pips along the top: one, two or three gems
    for (int i = 0; i < tier; ++i) {
        // Spaces the pips 24 degrees apart, centred on the top, where -90 points up because y
        // grows downward. Tier 3 gives -114, -90 and -66; tier 2 gives -102 and -78.
        const float ang = (-90 + (i - (tier - 1) / 2.f) * 24) * static_cast<float>(M_PI) / 180;
        const float px = c + std::cos(ang) * c * 0.89f, py = c + std::sin(ang) * c * 0.89f;
        p.Star(px, py, c * 0.16f, c * 0.075f, 5);
        p.FillLinear(px, py - c * 0.16f, px, py + c * 0.16f, Color::White(), Mix(light, Color::White(), 0.3f));
        p.Star(px, py, c * 0.16f, c * 0.075f, 5);
        p.Stroke(deep, c * 0.02f);
    }
    return p.Finish();
}

Pixels Avatar(const std::string& emoji, Color bg, float density) {
    const float s = 256, c = s / 2;
    Paint p(s, s, density);
    p.Circle(c, c, c * 0.98f);
    p.FillLinear(0, 0, 0, s, Mix(bg, Color::White(), 0.35f), bg);
    p.Emoji(emoji, c, c * 1.04f, s * 0.62f);
    return p.Finish();
}

void BuildUi(Builder& b) {
    const float d = b.d;
    auto ui = [&](const std::string& name, const Pixels& px, SpriteSlice slice = {}) { b.AddAtlas("uiAtlas", name, px, slice); };
    // Drawn once each and then registered under several names, so the aliases look the same
    // without being painted again.
    const Pixels coin = Coin(128, d), gem = Gem(128, d), star = StarIcon(128, d);
    ui("Coin", coin);
    ui("reward_icon_gold", coin);
    ui("Gem", gem);
    ui("reward_icon_gem", gem);
    ui("DiamondAsset", gem);
    ui("UI_Icon_Diamond", gem);
    ui("Star", star);
    ui("StarAsset", star);
    ui("exp_icon256", StarIcon(256, d, "XP"));
    // inline text icon sets: an atlas per tag name, picture 0 first
    b.AddAtlas("DiamondAsset", "DiamondAsset", gem);
    b.AddAtlas("UI_Icon_Diamond", "UI_Icon_Diamond", gem);
    b.AddAtlas("StarAsset", "StarAsset", star);
    {
        Paint p(128, 128, d);
        p.Emoji("\U0001F36C", 64, 64, 110);
        const Pixels candy = p.Finish();
        ui("CandyAsset", candy);
        // Also gets an atlas of its own name, so that an inline sprite tag naming it finds picture
        // 0 there.
        b.AddAtlas("CandyAsset", "CandyAsset", candy);
    }
    auto emojiIcon = [&](const std::string& name, const char* e) {
        Paint p(128, 128, d);
        p.Emoji(e, 64, 64, 116);
        ui(name, p.Finish());
    };
    emojiIcon("Trophy", "\U0001F3C6");
    emojiIcon("Padlock", "\U0001F512");
    emojiIcon("Gift", "\U0001F381");

    // Slices are in pixels: 40 units at density 2 are 80.
    const float slice = 40 * d;
    const SpriteSlice btn{slice, slice, slice, slice};
    ui("Button_Green", ButtonPicture(Color::Rgb(0x7CEB5A), Color::Rgb(0x1E9E3A), d), btn);
    ui("Button_Blue", ButtonPicture(Color::Rgb(0x6FD3FF), Color::Rgb(0x1F6FD8), d), btn);
    ui("Button_Red", ButtonPicture(Color::Rgb(0xFF7A7A), Color::Rgb(0xD01E2E), d), btn);
    ui("Button_Grey", ButtonPicture(Color::Rgb(0xC4C4CE), Color::Rgb(0x6E6E7E), d), btn);
    ui("Button_Gold", ButtonPicture(Color::Rgb(0xFFE680), Color::Rgb(0xE09000), d), btn);
    ui("Button_Violet", ButtonPicture(Color::Rgb(0xB68CFF), Color::Rgb(0x5A2DC8), d), btn);
    const float ps = 50 * d;
    const SpriteSlice panel{ps, ps, ps, ps};
    ui("Panel", PanelPicture(Color::Rgb(0x4A2A9A, 0.96f), Color::Rgb(0x24145A, 0.96f), Color::Rgb(0x9C7BFF), d), panel);
    ui("Panel_Light", PanelPicture(Color::Rgb(0xFFFFFF), Color::Rgb(0xE6E0F5), Color::Rgb(0xC8B8F0), d), panel);
    ui("Tooltip", PanelPicture(Color::Rgb(0x1A1030, 0.92f), Color::Rgb(0x1A1030, 0.92f), Color::Rgb(0xFFD54A), d), panel);
    ui("Input_Field", PanelPicture(Color::Rgb(0xF4F0FF), Color::Rgb(0xFFFFFF), Color::Rgb(0x7A5CD0), d), panel);
    ui("Plate", Plate(160, d, Color::Rgb(0x8E9AB8)));
    {
        Paint p(128, 128, d);
        p.Circle(64, 64, 60);
        p.FillLinear(0, 0, 0, 128, Color::Rgb(0x7CEB5A), Color::Rgb(0x1E9E3A));
        p.MoveTo(34, 66);
        p.LineTo(56, 88);
        p.LineTo(96, 42);
        p.Stroke(Color::White(), 16, {.roundJoins = true, .roundCaps = true});
        ui("Checkmark", p.Finish());
    }
    {
        // The mark over a matched card icon: a gold ring around its plate, open in
        // the middle so the icon shows, and a tick badge on the rim. The card tilts
        // the marker 45 degrees clockwise, so the badge is drawn at the right,
        // turned back by as much: tilted, it sits upright at the lower right.
        const float s = 160, c = s / 2;
        Paint p(s, s, d);
        // Leaves a band from radius 62 to 72; the thin highlight below runs at 67, its middle.
        p.SetEvenOdd(true);
        p.Circle(c, c, 72);
        p.Circle(c, c, 62);
        p.FillLinear(0, 0, s, s, Color::Rgb(0xFFF0A0), Color::Rgb(0xE09000));
        p.SetEvenOdd(false);
        p.Circle(c, c, 67);
        p.Stroke({1, 1, 1, 0.6f}, 2);
        p.Save();
        // Once the card turns the marker by 45 degrees, this centre, 61 units to the right, lies
        // about 43 right and 43 down from the middle.
        p.Translate(c + 61, c);
        p.Rotate(-45);
        p.Circle(0, 0, 18);
        p.FillLinear(0, -18, 0, 18, Color::Rgb(0x7CEB5A), Color::Rgb(0x1E9E3A));
        p.Circle(0, 0, 18);
        p.Stroke(Color::White(), 3);
        p.MoveTo(-8, 1);
        p.LineTo(-2, 7);
        p.LineTo(8, -6);
        p.Stroke(Color::White(), 4.5f, {.roundJoins = true, .roundCaps = true});
        p.Restore();
        ui("MatchMarker", p.Finish());
    }
    {
        Paint p(128, 128, d);
        p.Circle(64, 64, 60);
        p.FillLinear(0, 0, 0, 128, Color::Rgb(0xFF7A7A), Color::Rgb(0xD01E2E));
        p.MoveTo(42, 42);
        p.LineTo(86, 86);
        p.MoveTo(86, 42);
        p.LineTo(42, 86);
        p.Stroke(Color::White(), 16, {.roundCaps = true});
        ui("Close", p.Finish());
    }
    {
        Paint p(128, 128, d);
        p.Circle(64, 64, 60);
        p.FillLinear(0, 0, 0, 128, Color::Rgb(0xB68CFF), Color::Rgb(0x5A2DC8));
        p.MoveTo(74, 36);
        p.LineTo(46, 64);
        p.LineTo(74, 92);
        p.Stroke(Color::White(), 16, {.roundJoins = true, .roundCaps = true});
        ui("Back", p.Finish());
    }
    {
        // The settings button's icon: an eight-toothed wheel with a hole.
        Paint p(128, 128, d);
        constexpr int TEETH = 8;
        // Four points make a tooth, two at radius 58 for its top and two at 44 for the gap, so 32
        // points lie 11.25 degrees apart.
        for (int i = 0; i < TEETH * 4; ++i) {
            const float a = static_cast<float>(i) * 3.14159265f * 2 / (TEETH * 4) - 0.2f;
            const float r = (i % 4 < 2) ? 58.f : 44.f;
            if (i == 0) p.MoveTo(64 + r * std::cos(a), 64 + r * std::sin(a));
            else p.LineTo(64 + r * std::cos(a), 64 + r * std::sin(a));
        }
        p.ClosePath();
        p.Fill(Color::White());
        p.Circle(64, 64, 19);
        // The hole is painted in a fixed blue, not cut out, so the icon is opaque there.
        p.Fill(Color::Rgb(0x3A78E0));
        ui("Gear", p.Finish());
    }
    {
        Paint p(64, 64, d);
        p.MoveTo(12, 22);
        p.LineTo(52, 22);
        p.LineTo(32, 46);
        p.ClosePath();
        p.Fill(Color::Rgb(0x5A2DC8));
        ui("Dropdown_Arrow", p.Finish());
    }
    // Track and fill pictures have the same size and corners, so they share one slice and stretch
    // alike.
    const float ts = 20 * d;
    const SpriteSlice track{ts, ts, ts, ts};
    {
        Paint p(120, 48, d);
        p.RoundRect(2, 2, 116, 44, 22);
        p.FillLinear(0, 0, 0, 48, Color::Rgb(0x140A30), Color::Rgb(0x2E1C66));
        ui("Slider_Track", p.Finish(), track);
    }
    {
        Paint p(120, 48, d);
        p.RoundRect(2, 2, 116, 44, 22);
        p.FillLinear(0, 0, 0, 48, Color::Rgb(0xFFE680), Color::Rgb(0xE09000));
        Gloss(p, 2, 2, 116, 44, 22);
        ui("Slider_Fill", p.Finish(), track);
    }
    {
        Paint p(96, 96, d);
        // The shadow is the knob's disc moved six units down. It ends at 94 of 96, so it is not
        // cut off.
        p.Circle(48, 52, 42);
        p.Fill({0, 0, 0, 0.35f});
        p.Circle(48, 46, 42);
        p.FillLinear(0, 0, 0, 96, Color::White(), Color::Rgb(0xD8D0F0));
        p.Circle(48, 46, 42);
        p.Stroke(Color::Rgb(0x7A5CD0), 4);
        ui("Slider_Handle", p.Finish());
    }
    {
        Paint p(256, 256, d);
        p.Rect(0, 0, 256, 256);
        // Fades to nothing at radius 128, half the picture's width, so no straight edge shows.
        p.FillRadial(128, 128, 128, {1, 1, 1, 0.9f}, {1, 1, 1, 0});
        ui("Glow", p.Finish());
    }
    {
        Paint p(256, 256, d);
        p.Rect(0, 0, 256, 256);
        p.FillRadial(128, 128, 128, {0, 0, 0, 0.6f}, {0, 0, 0, 0});
        ui("Shadow", p.Finish());
    }
    {
        Paint p(64, 64, d);
        p.Circle(32, 32, 30);
        p.FillLinear(0, 0, 0, 64, Color::Rgb(0xFF6A6A), Color::Rgb(0xD0101E));
        p.Circle(32, 32, 30);
        p.Stroke(Color::White(), 4);
        ui("Badge", p.Finish());
    }
    {
        // menu backdrop: deep violet to navy, a soft light at the top
        const float w = 1080, h = 1920;
        Paint p(w, h, d);
        p.Rect(0, 0, w, h);
        p.FillLinear(0, 0, 0, h, Color::Rgb(0x3B1C8C), Color::Rgb(0x0B1038));
        p.Rect(0, 0, w, h);
        // Both ends have the same colour and differ in alpha alone, so the light fades without
        // changing hue.
        p.FillRadial(w / 2, h * 0.18f, w * 0.9f, {0.7f, 0.5f, 1, 0.35f}, {0.7f, 0.5f, 1, 0});
        const Pixels backdrop = p.Finish();
        ui("Backdrop", backdrop);
        // Registered a second time by path, so that look-ups through the atlas and by path both
        // find it.
        b.AddPath("UI/Backdrop", backdrop);
    }
}

void BuildGames(Builder& b) {
    for (const Game& g : Games()) {
        b.AddPath("Cards/bgs/" + g.name + "_bg", CardBackground(g, b.d));
        b.AddPath("Cards/thumbs/" + g.name + "_thumb", Thumbnail(g, b.d));
        // The outline is the game's deep colour mixed halfway to black, so each title matches its
        // palette and stays readable.
        const Pixels title = Title(Spaced(g.name), 84, Color::White(), Mix(g.b, Color::Black(), 0.5f), b.d, 9);
        // Both language names get the same picture; a translated title would have to be drawn
        // separately.
        b.AddPath("Cards/titles/" + g.name + "_en_us", title);
        b.AddPath("Cards/titles/" + g.name + "_pt_br", title);
    }
    // The first game merely fills the parameter, since the grey form uses nothing of it.
    b.AddPath("Cards/thumbs/default_thumb", Thumbnail(Games()[0], b.d, true));
    b.AddPath("Cards/titles/default_Title", Title("Scratch!", 84, Color::White(), Color::Rgb(0x24145A), b.d, 9));
    // The bound must match the table of 15 in CardIcon. Each icon is registered by atlas name and
    // by path, with "0" to "14" as names.
    for (int i = 0; i < 15; ++i) {
        const Pixels icon = CardIcon(i, b.d);
        b.AddAtlas("cardIcons", std::to_string(i), icon);
        b.AddPath("Cards/icons/" + std::to_string(i), icon);
    }
}

void BuildPeople(Builder& b) {
    static const char* animals[12] = {"\U0001F98A", "\U0001F43C", "\U0001F42F", "\U0001F438", "\U0001F435", "\U0001F981",
                                      "\U0001F428", "\U0001F430", "\U0001F436", "\U0001F431", "\U0001F984", "\U0001F432"};
    static const uint32_t bgs[12] = {0xFF9A3C, 0x7A8CA8, 0xFFB23C, 0x5AC85A, 0xB07A4A, 0xF2C94C,
                                     0x9AA8C8, 0xFF9AC8, 0xC8A07A, 0xFFC86A, 0xC89AFF, 0x4AC8A0};
    // Animals and background colours are paired by position, so both tables need the same length
    // as this loop.
    for (int i = 0; i < 12; ++i) {
        char name[16];
        // Names count from one with two digits, Avatar_01 to Avatar_12, which fits the 16-byte
        // buffer.
        std::snprintf(name, sizeof name, "Avatar_%02d", i + 1);
        b.AddAtlas("avatarAtlas", name, Avatar(animals[i], Color::Rgb(bgs[i]), b.d));
    }
    struct Metal {
        const char* name;
        uint32_t light, deep;
    };
    const Metal metals[3] = {{"bronze", 0xF0B27A, 0x8A4A1E}, {"silver", 0xF4F6FA, 0x7A8494}, {"gold", 0xFFF0A0, 0xC88A00}};
    // Three metals by three tiers give nine rings, from Border_bronze1 to Border_gold3; the tier
    // is also the number of pips.
    for (const Metal& m : metals)
        for (int tier = 1; tier <= 3; ++tier)
            b.AddAtlas("borderAtlas", std::string("Border_") + m.name + std::to_string(tier),
                       Ring(Color::Rgb(m.light), Color::Rgb(m.deep), tier, b.d));
}

// Regional-indicator pair for a two-letter code: the emoji font draws it as that country's flag.
std::string FlagSequence(const std::string& code) {
    std::string out;
    for (char c : code) {
        // Expects the letters A to Z in either case: b is one after A and gives U+1F1E7.
        const uint32_t cp = 0x1F1E6 + static_cast<uint32_t>(std::toupper(static_cast<unsigned char>(c)) - 'A');
        // Writes the code point as four UTF-8 bytes. The first is constant because these values
        // have no bits above the lower 18, so b becomes F0 9F 87 A7.
        out += static_cast<char>(0xF0);
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// About 250 flags that only the country list shows: each is drawn when first looked up.
void BuildFlags(Builder& b) {
    const float d = b.d;
    for (const std::string& code : CountryCodes()) {
        // Captures the code and the density by value, because the recipe runs after the loop
        // variable and the builder are gone.
        b.assets.AddToAtlasLazy("flagsAtlas", code, [code, d] {
            Paint p(96, 90, d);
            p.Emoji(FlagSequence(code), 48, 45, 90);
            return Sprite{code, std::make_shared<Pixels>(p.Finish()), 1 / d, {}};
        });
        // Counted by hand because a recipe does not pass through Keep. For the same reason flags
        // are missing from the kept list.
        ++b.count;
    }
}
}  // namespace

// Reads the two-letter codes from the system's iso-codes list, anew on each call. A missing file,
// broken JSON or a missing key leads to the short list instead of an error for the caller.
std::vector<std::string> CountryCodes() {
    std::vector<std::string> codes;
    std::ifstream in("/usr/share/iso-codes/json/iso_3166-1.json");
    if (in) {
        try {
            const auto doc = nlohmann::json::parse(in);
            for (const auto& c : doc.at("3166-1")) {
                std::string code = c.at("alpha_2").get<std::string>();
                // Lower case, like the short list, since the codes serve as names in flagsAtlas.
                for (char& ch : code) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
                codes.push_back(code);
            }
        } catch (const std::exception& e) {
            LOG_WARN("art: iso_3166-1.json unreadable ({}); drawing a short list of flags", e.what());
            // Drops codes read before the failure, so the test below picks the short list, not a
            // partial one.
            codes.clear();
        }
    } else {
        LOG_WARN("art: iso-codes is not installed; drawing a short list of flags");
    }
    // Also covers a readable file that has no entries.
    if (codes.empty()) codes = {"br", "us", "pt", "gb", "es", "fr", "de", "it", "ar", "mx", "ca", "jp", "cn", "in"};
    return codes;
}

Pixels MakeCover(Cover kind, float w, float h, float density) {
    Paint p(w, h, density);
    const bool gold = kind == Cover::Gold;
    const Color light = gold ? Color::Rgb(0xFFE58A) : Color::Rgb(0xE9EDF2);
    const Color mid = gold ? Color::Rgb(0xE0A62A) : Color::Rgb(0xAEB6C2);
    const Color deep = gold ? Color::Rgb(0xA86E08) : Color::Rgb(0x7E8896);
    p.Rect(0, 0, w, h);
    // Two light stops, at 0.35 and 0.8 along the diagonal, give the metal two bright bands.
    p.FillLinear(0, 0, w, h, {{0.0, mid}, {0.35, light}, {0.5, mid}, {0.8, light}, {1.0, deep}});
    // faint coins: embossed rings with a star, in rows offset by half a step
    const float step = 110;
    // Rows are 88 units apart and odd ones shift by 55. Starting at column -1 and running a step
    // past the far edges leaves no bare margin: a 420 by 300 cover gets columns -1 to 4 and rows 0
    // to 4.
    for (int row = 0; row * step * 0.8f < h + step; ++row)
        for (int col = -1; col * step < w + step; ++col) {
            const float cx = col * step + (row % 2 ? step / 2 : 0), cy = row * step * 0.8f;
            p.Circle(cx, cy, step * 0.3f);
            p.Stroke({1, 1, 1, 0.28f}, 4);
            // A faint dark ring, slightly right of and below the light one, makes the coin look
            // raised.
            p.Circle(cx + 1.5f, cy + 2, step * 0.3f);
            p.Stroke({0, 0, 0, 0.08f}, 4);
            p.Star(cx, cy, step * 0.14f, step * 0.06f, 5);
            p.Fill({1, 1, 1, 0.2f});
        }
    // the soft diagonal sheen
    p.Rect(0, 0, w, h);
    // Clear at 0.30, brightest at 0.42 and clear again at 0.54, so just a narrow band across the
    // diagonal shines.
    p.FillLinear(0, 0, w, h, {{0.30, {1, 1, 1, 0}}, {0.42, {1, 1, 1, 0.45f}}, {0.54, {1, 1, 1, 0}}});
    return p.Finish();
}

namespace {
// Shared by both full builds; drawn is null when nothing is to be kept. The covers are added here
// because they are not part of a builder.
DrawnArt Build(Assets& assets, float density, std::vector<CachedSprite>* drawn) {
    const auto start = std::chrono::steady_clock::now();
    assets.SetDensity(density);
    Builder b{assets, density, drawn};
    BuildUi(b);
    BuildGames(b);
    BuildPeople(b);
    BuildFlags(b);
    b.AddPath("Scratch/cover_silver", MakeCover(Cover::Silver, 960, 720, density));
    b.AddPath("Scratch/cover_gold", MakeCover(Cover::Gold, 420, 300, density));
    DrawnArt r;
    r.sprites = b.count;
    // The time covers registering the flags but not drawing them, which happens on look-up.
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    LOG_INFO("art: {} pictures drawn for density {:.2f} in {:.0f} ms", r.sprites, density, r.seconds * 1000);
    return r;
}
}  // namespace

DrawnArt BuildAll(Assets& assets, float density) { return Build(assets, density, nullptr); }

// Appends to drawn without clearing it first, so pass an empty list for a fresh cache. Flags are
// not in it; AddDrawn registers them again.
DrawnArt BuildAllKept(Assets& assets, float density, std::vector<CachedSprite>& drawn) {
    return Build(assets, density, &drawn);
}

// A new VERSION or density gives a new key, so pictures kept under the old key are not matched.
// Four decimals are kept: density 2 ends in 2.0000, and densities that differ by less than that
// can share a key.
std::string CacheKey(float density) {
    char text[64];
    std::snprintf(text, sizeof text, " density %.4f", static_cast<double>(density));
    return VERSION + std::string(text);
}

// The kept sprites must have been drawn at this density, since it is set for the assets without
// changing their pixels.
DrawnArt AddDrawn(Assets& assets, float density, const std::vector<CachedSprite>& drawn) {
    assets.SetDensity(density);
    SpriteCache::AddTo(assets, drawn);
    Builder b{assets, density};
    BuildFlags(b);  // drawn on first use anyway: only their recipes are registered
    // Kept sprites plus flags add up to the same count a full build reports; the time is 0 because
    // nothing was painted.
    return DrawnArt{static_cast<int>(drawn.size()) + b.count, 0};
}
}  // namespace Art
