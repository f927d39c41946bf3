/*
 * Covers the path from marked-up text to what is drawn: parsing into runs, finding the sprite for
 * an icon run, and measuring the text with or without a width limit. The small builders at the top
 * spell out expected runs for comparison with the parser's output. The asset store and the text
 * measurer are shared by the whole process, so tests that change them put them back before they
 * end.
 */
#include "engine/widgets/Text.h"

#include <gtest/gtest.h>

#include "engine/scene/Scene.h"

namespace {
TextRun T(std::string s) {
    TextRun r;
    r.text = std::move(s);
    return r;
}
TextRun I(std::string sprite, int index) {
    TextRun r;
    r.kind = TextRun::Kind::Icon;
    r.sprite = std::move(sprite);
    r.index = index;
    return r;
}
TextRun BR() {
    TextRun r;
    r.kind = TextRun::Kind::LineBreak;
    return r;
}
// Sprites made here can share one pixel buffer, since the tests tell them apart by name alone.
Sprite Pic(std::string name, std::shared_ptr<Pixels> px) {
    Sprite s;
    s.name = std::move(name);
    s.pixels = std::move(px);
    return s;
}
TextRun C(std::string s, uint32_t rgb) {
    TextRun r = T(std::move(s));
    r.hasColor = true;
    r.color = Color::Rgb(rgb);
    return r;
}

struct ParseCase {
    const char* text;
    std::vector<TextRun> runs;
};
}  // namespace

TEST(TextRuns, ParseIconTagsBreaksAndColours) {
    // A missing index means 0, and a bare number is an index with an empty sprite name. Tag names
    // match in either case, and \r\n gives a single break. A tag that fails to parse stays in the
    // text as written, joined to the text around it.
    const std::vector<ParseCase> cases = {
        {"Price 50 <sprite=\"DiamondAsset\" index=0>", {T("Price 50 "), I("DiamondAsset", 0)}},
        {"<sprite=StarAsset index=2>x", {I("StarAsset", 2), T("x")}},
        {"<sprite name=\"Coin\"> and <sprite=3>", {I("Coin", 0), T(" and "), I("", 3)}},
        {"<SPRITE=\"CandyAsset\" INDEX=1>", {I("CandyAsset", 1)}},
        {"a\nb", {T("a"), BR(), T("b")}},
        {"a\r\nb<br>c", {T("a"), BR(), T("b"), BR(), T("c")}},
        {"<color=#FF4040>-100</color> coins", {C("-100", 0xFF4040), T(" coins")}},
        {"Olá <sprite=\"D\" index=0>ção", {T("Olá "), I("D", 0), T("ção")}},
        // Shown as written: not our tags, or malformed ones.
        {"a < b > c", {T("a < b > c")}},
        {"<b>bold</b>", {T("<b>bold</b>")}},
        {"<sprite=\"X\" index=abc>", {T("<sprite=\"X\" index=abc>")}},
        {"<sprite=\"X", {T("<sprite=\"X")}},
        {"<color=red>x", {T("<color=red>x")}},
        {"1 <<sprite=\"G\" index=0>", {T("1 <"), I("G", 0)}},
        {"", {}},
    };
    for (const ParseCase& c : cases) EXPECT_EQ(ParseTextRuns(c.text), c.runs) << c.text;
    // With rich text off tags are kept as plain text, but a newline still breaks the line.
    EXPECT_EQ(ParseTextRuns("<sprite=\"X\" index=0>\n", false), (std::vector<TextRun>{T("<sprite=\"X\" index=0>"), BR()}));
}

TEST(TextRuns, IconsResolveByAtlasIndexThenByPath) {
    Assets& assets = Assets::Get();
    assets.Clear();
    auto px = std::make_shared<Pixels>(2, 2, 0xFFFFFFFF);
    // An atlas index follows the order of adding, so gem_a is 0 and gem_b is 1. A sprite added on
    // its own answers only to index 0.
    assets.AddToAtlas("DiamondAsset", Pic("gem_a", px));
    assets.AddToAtlas("DiamondAsset", Pic("gem_b", px));
    assets.Add(Pic("UI_Icon_Diamond", px));
    EXPECT_EQ(Text::ResolveIcon(I("DiamondAsset", 1))->name, "gem_b");
    EXPECT_EQ(Text::ResolveIcon(I("DiamondAsset", 0))->name, "gem_a");
    EXPECT_EQ(Text::ResolveIcon(I("DiamondAsset", 2)), nullptr);
    EXPECT_EQ(Text::ResolveIcon(I("UI_Icon_Diamond", 0))->name, "UI_Icon_Diamond");
    EXPECT_EQ(Text::ResolveIcon(I("UI_Icon_Diamond", 1)), nullptr);
    EXPECT_EQ(Text::ResolveIcon(I("Missing", 0)), nullptr);
    assets.Clear();
}

TEST(TextElement, VersionMovesOnlyWithRealChangesAndRunsFollowTheText) {
    Scene scene{std::make_unique<ManualTimeSource>()};
    auto* t = scene.CreateObject("T")->AddComponent<Text>();
    const uint64_t v0 = t->Version();
    t->SetText("Win <sprite=\"StarAsset\" index=0>");
    EXPECT_GT(t->Version(), v0);
    EXPECT_EQ(t->Runs().size(), 2u);
    const uint64_t v1 = t->Version();
    // Setting the same text or size again must not move the version, because measured sizes are
    // reused until it changes.
    t->SetText("Win <sprite=\"StarAsset\" index=0>");
    t->SetFontSize(t->FontSize());
    EXPECT_EQ(t->Version(), v1);
    t->SetRichText(false);
    EXPECT_GT(t->Version(), v1);
    // Turning rich text off parses the same string anew, so the text and icon runs become one
    // plain run.
    EXPECT_EQ(t->Runs(), (std::vector<TextRun>{T("Win <sprite=\"StarAsset\" index=0>")}));
}

TEST(TextElement, PreferredSizeWrapsAtTheWidthAndUsesTheInstalledMeasurer) {
    Scene scene{std::make_unique<ManualTimeSource>()};
    auto* t = scene.CreateObject("T")->AddComponent<Text>();
    t->SetFontSize(40);
    t->SetText("one two three four");
    const Vec2 line = t->PreferredSize();
    const Vec2 wrapped = t->PreferredSize(line.x / 2);
    EXPECT_LT(wrapped.x, line.x);
    // Half the one-line width forces at least two lines. The 1 subtracted leaves room for
    // rounding.
    EXPECT_GE(wrapped.y, 2 * line.y - 1);
    t->SetWrap(false);
    EXPECT_EQ(t->PreferredSize(line.x / 2), line);

    int calls = 0;
    // The lambda answers 999 when no width limit is given and counts its calls, so the two equal
    // requests below show that the second is served from the stored size.
    Text::SetMeasurer([&](const Text&, float maxWidth) {
        ++calls;
        return Vec2{maxWidth > 0 ? maxWidth : 999, 77};
    });
    t->SetText("changed");  // a new version is measured again, once
    EXPECT_EQ(t->PreferredSize(), (Vec2{999, 77}));
    EXPECT_EQ(t->PreferredSize(), (Vec2{999, 77}));
    EXPECT_EQ(calls, 1);
    // The measurer holds a reference to the local counter, so it must be removed before this test
    // returns.
    Text::SetMeasurer(nullptr);
}
