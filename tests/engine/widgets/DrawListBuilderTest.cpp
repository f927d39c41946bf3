// Headless screenshots of a few widgets against stored reference PNGs
// (tests/data/screens). Set SCRATCH_UPDATE_SCREENS=1 to write the references
// again after a deliberate change of look, then look at them before committing.
#include "engine/widgets/DrawListBuilder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/assets/Assets.h"
#include "engine/image/PngFile.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"

namespace {
// Tests divide canvas units by 3 to find the pixel to sample, so changing this size moves their
// sample points and invalidates the stored references.
constexpr int OUT_W = 360, OUT_H = 640;  // a third of the canvas: density 1/3

// A 4x4 checker of white and grey with an opaque red corner, so rotation, scale and tint all show.
std::shared_ptr<Pixels> Checker() {
    auto p = std::make_shared<Pixels>(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            // Cells are 16 pixels wide, and a cell is light when its column and row add up to an
            // even number. For example, x = 40, y = 5 is column 2, row 0: light.
            const bool light = ((x / 16) + (y / 16)) % 2 == 0;
            p->At(x, y) = light ? Pixels::Pack(255, 255, 255, 255) : Pixels::Pack(120, 120, 120, 255);
            if (x < 16 && y < 16) p->At(x, y) = Pixels::Pack(255, 0, 0, 255);
        }
    return p;
}

// Takes a colour as 0xRRGGBB and fills a circle of radius 22 around the centre of a 48 x 48 image,
// measuring from pixel centres. The edge is hard, so each filled pixel holds the exact colour,
// which the icon search in the text test depends on.
std::shared_ptr<Pixels> Disc(uint32_t rgb) {
    auto p = std::make_shared<Pixels>(48, 48);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const float dx = x + 0.5f - 24, dy = y + 0.5f - 24;
            if (dx * dx + dy * dy < 22 * 22)
                p->At(x, y) = Pixels::Pack((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
        }
    return p;
}

// Each test adds widgets under the canvas, calls Shoot to get a frame, samples a few pixels whose
// colour can be worked out by hand, and then compares the whole frame with its reference. The
// samples state what must hold even when a reference is written again.
class ScreenshotTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The asset store is shared by the whole process, so it is emptied before and after each
        // test to keep sprites from reaching another one.
        Assets::Get().Clear();
        Assets::Get().Add(Sprite{"test/checker", Checker(), 1, {}});
        Assets::Get().AddToAtlas("TestGem", Sprite{"TestGem", Disc(0x30C0FF), 1, {}});
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Object* bg = Add(canvas, "Background", {0, 0}, {1, 1}, {0, 0}, {0, 0});
        bg->AddComponent<Image>()->color = Color::Rgb(0x241454);
    }
    void TearDown() override { Assets::Get().Clear(); }

    // With equal anchors, size is the object's own size. Where the anchors span the parent, it is
    // added to that span: zero fills the parent, as for the background, and -40 leaves the object
    // 40 units narrower.
    Object* Add(Object* parent, const std::string& name, Vec2 anchorMin, Vec2 anchorMax, Vec2 pos, Vec2 size) {
        Object* o = parent->AddChild(name);
        o->rect.anchorMin = anchorMin;
        o->rect.anchorMax = anchorMax;
        o->rect.anchoredPosition = pos;
        o->rect.sizeDelta = size;
        return o;
    }
    // The offset runs from the parent's centre with y growing downwards. On the canvas, (0, 700)
    // falls on output pixel (180, 320 + 233).
    Object* Centered(Object* parent, const std::string& name, Vec2 pos, Vec2 size) {
        return Add(parent, name, {0.5f, 0.5f}, {0.5f, 0.5f}, pos, size);
    }

    // The scene has to be stepped before the list is built, because the list is made from the
    // rectangles that layout leaves behind.
    const Pixels& Shoot() {
        scene.Step(1.0 / 60);  // layout and life steps, as a frame would
        DrawList list;
        builder.Build(*canvas, renderer.Density(), list);
        renderer.Render(list);
        return renderer.Frame();
    }

    // Every pixel within `tolerance` of the reference in each channel, but for
    // a few glyph-edge pixels (0.3 %) that another FreeType may shade differently.
    void ExpectMatches(const Pixels& shot, const std::string& name, int tolerance = 12) {
        // The ASSERT and SKIP macros return from this helper only, not from the calling test, so
        // anything a test places after this call still runs.
        const std::string path = std::string(SCRATCH_TEST_DATA) + "/screens/" + name + ".png";
        if (const char* update = std::getenv("SCRATCH_UPDATE_SCREENS"); update && std::string(update) == "1") {
            ASSERT_TRUE(SavePng(shot, path));
            GTEST_SKIP() << "wrote the reference " << path << "; look at it before committing";
        }
        auto ref = LoadPng(path);
        ASSERT_TRUE(ref) << "no reference " << path << " (run with SCRATCH_UPDATE_SCREENS=1 once)";
        ASSERT_EQ(ref->width, shot.width);
        ASSERT_EQ(ref->height, shot.height);
        int off = 0, worst = 0;
        for (size_t i = 0; i < shot.rgba.size(); ++i) {
            int d = 0;
            // Compares the three colour channels and leaves out alpha. The largest channel
            // difference stands for the pixel, so a pixel counts once however many of its channels
            // are off.
            for (int c = 0; c < 3; ++c)
                d = std::max(d, std::abs(static_cast<int>((shot.rgba[i] >> (8 * c)) & 0xFF) -
                                         static_cast<int>((ref->rgba[i] >> (8 * c)) & 0xFF)));
            worst = std::max(worst, d);
            if (d > tolerance) ++off;
        }
        // For 360 x 640 this is 230400 * 0.003, cut down to 691 pixels.
        const int allowed = static_cast<int>(shot.rgba.size() * 0.003);
        if (off > allowed) {
            const std::string actual = std::string(SCRATCH_BINARY_DIR) + "/" + name + ".actual.png";
            SavePng(shot, actual);
            ADD_FAILURE() << name << ": " << off << " pixels differ by more than " << tolerance << " (worst " << worst
                          << "); see " << actual;
        }
    }

    // Drops alpha and keeps red in the lowest byte, so the result reads as 0xBBGGRR. The
    // background, given as 0x241454, comes back as 0x541424.
    static uint32_t Rgb(const Pixels& p, int x, int y) { return p.At(x, y) & 0xFFFFFF; }

    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    HeadlessRenderer renderer{OUT_W, OUT_H};
    DrawListBuilder builder;
};

TEST_F(ScreenshotTest, ImageWithTintScaleAndRotation) {
    Object* plain = Centered(canvas, "Plain", {-250, -500}, {400, 400});
    plain->AddComponent<Image>()->sprite = "test/checker";
    Object* tinted = Centered(canvas, "Tinted", {250, -500}, {400, 400});
    tinted->AddComponent<Image>()->sprite = "test/checker";
    tinted->GetComponent<Image>()->color = Color{1, 0.6f, 0.2f, 1};
    Object* turned = Centered(canvas, "Turned", {0, 250}, {400, 400});
    turned->rect.rotation = 30;
    turned->rect.localScale = {1.5f, 1};
    auto* img = turned->AddComponent<Image>();
    img->sprite = "test/checker";
    img->color = Color{1, 1, 1, 0.7f};
    const Pixels& shot = Shoot();
    // the untinted red corner stays red; tinted white becomes orange
    const Vec2 plainCorner = RectMath::LocalToWorld(*plain, {-180, -180}) / 3.f;
    // The picture is centred on canvas point (290, 460), so the corner point is (110, 280), or
    // pixel (36, 93). A checker cell is 100 units wide here, which puts the point well inside the
    // red cell.
    const uint32_t red = Rgb(shot, static_cast<int>(plainCorner.x), static_cast<int>(plainCorner.y));
    EXPECT_GE(red & 0xFF, 250u);
    EXPECT_LE((red >> 8) & 0xFF, 3u);
    const Vec2 tintedWhite = RectMath::LocalToWorld(*tinted, {50, -180}) / 3.f;  // third checker cell: white
    const uint32_t orange = Rgb(shot, static_cast<int>(tintedWhite.x), static_cast<int>(tintedWhite.y));
    // The tint multiplies white: 255 * 1, 255 * 0.6 = 153 and 255 * 0.2 = 51.
    EXPECT_NEAR(static_cast<int>(orange & 0xFF), 255, 2);
    EXPECT_NEAR(static_cast<int>((orange >> 8) & 0xFF), 153, 3);
    EXPECT_NEAR(static_cast<int>((orange >> 16) & 0xFF), 51, 3);
    ExpectMatches(shot, "image_tint");
}

TEST_F(ScreenshotTest, TextWithInlineIconAndWrapping) {
    Object* title = Centered(canvas, "Title", {0, -500}, {1000, 200});
    auto* t = title->AddComponent<Text>();
    t->SetFont(Text::DISPLAY_FONT);
    t->SetFontSize(100);
    t->SetAlignment(HAlign::Center, VAlign::Middle);
    t->SetOutline(Color::Black(), 6);
    t->color = Color::Rgb(0xFFD54A);
    t->SetText("Win 50 <sprite=\"TestGem\" index=0> now");
    Object* body = Centered(canvas, "Body", {0, 100}, {800, 700});
    auto* b = body->AddComponent<Text>();
    b->SetFontSize(56);
    b->SetAlignment(HAlign::Left, VAlign::Top);
    b->SetText("Scratch the silver foil to reveal fourteen icons.\nMatch the prize <sprite=\"TestGem\" index=0> to win!");
    const Pixels& shot = Shoot();
    // the icon sits inside the title line: some pixel of its colour near the line's middle
    bool iconSeen = false;
    // The title box covers output rows 120 to about 186. The body text starts near row 236, so its
    // own icon cannot satisfy this search.
    for (int y = 120; y < 210 && !iconSeen; ++y)
        for (int x = 0; x < OUT_W && !iconSeen; ++x) iconSeen = Rgb(shot, x, y) == 0xFFC030u;
    EXPECT_TRUE(iconSeen) << "the inline icon was not drawn in the title line";
    ExpectMatches(shot, "text_icon");
}

TEST_F(ScreenshotTest, FadeGroupsMultiplyDownTheTree) {
    Object* outer = Centered(canvas, "Outer", {0, 0}, {800, 800});
    outer->AddComponent<FadeGroup>()->alpha = 0.5f;
    outer->AddComponent<Image>()->color = Color::White();
    Object* inner = Centered(outer, "Inner", {0, 0}, {400, 400});
    inner->AddComponent<FadeGroup>()->alpha = 0.5f;
    inner->AddComponent<Image>()->color = Color::Rgb(0xFF0000);
    Object* hidden = Centered(canvas, "Hidden", {0, 700}, {300, 300});
    hidden->AddComponent<Image>()->color = Color::Rgb(0x00FF00);
    hidden->SetActive(false);
    const Pixels& shot = Shoot();
    // background 0x241454 (r 36, g 20, b 84): white at 0.5, then red at 0.25 over that
    const uint32_t mid = Rgb(shot, OUT_W / 2, OUT_H / 2);
    // The outer white gives (145, 137, 169). The inner red has 0.5 * 0.5 = 0.25 alpha, so a
    // quarter of it over three quarters of that gives about (172, 102, 126). If the inner group
    // ignored its parent, red would be near 200.
    const int whiteR = (255 + 36) / 2, whiteG = (255 + 20) / 2, whiteB = (255 + 84) / 2;
    EXPECT_NEAR(static_cast<int>(mid & 0xFF), (255 * 1 + whiteR * 3) / 4, 3);
    EXPECT_NEAR(static_cast<int>((mid >> 8) & 0xFF), (whiteG * 3) / 4, 3);
    EXPECT_NEAR(static_cast<int>((mid >> 16) & 0xFF), (whiteB * 3) / 4, 3);
    EXPECT_EQ(Rgb(shot, OUT_W / 2, OUT_H / 2 + 700 / 3), 0x541424u) << "an inactive object was drawn";
    ExpectMatches(shot, "fade_group");
}

TEST_F(ScreenshotTest, ScrollViewClipsItsContent) {
    Object* view = Centered(canvas, "Scroll", {0, 0}, {600, 600});
    view->AddComponent<Image>()->color = Color::Rgb(0x101010);
    Object* viewport = Add(view, "Viewport", {0, 0}, {1, 1}, {0, 0}, {0, 0});
    viewport->AddComponent<RectMask>();
    viewport->AddComponent<Image>()->color = Color::Rgb(0x303030);
    // Anchored to the top edge of the viewport, with the pivot set to its own top below, so the
    // content hangs down 1600 units from there.
    Object* content = Add(viewport, "Content", {0, 0}, {1, 0}, {0, 0}, {0, 1600});
    content->rect.pivot = {0.5f, 0};
    static const uint32_t colours[8] = {0xE53935, 0xFB8C00, 0xFDD835, 0x43A047, 0x1E88E5, 0x8E24AA, 0x00ACC1, 0xF06292};
    for (int i = 0; i < 8; ++i) {
        Object* row = Add(content, "Row" + std::to_string(i), {0, 0}, {1, 0}, {0, 20.f + i * 200}, {-40, 180});
        row->rect.pivot = {0.5f, 0};
        row->AddComponent<Image>()->color = Color::Rgb(colours[i]);
    }
    auto* scroll = view->AddComponent<ScrollView>();
    // Row i starts at 20 + 200 * i - 290 from the viewport's top. Row 1 covers -70 to 110 and row
    // 4 covers 530 to 710, so each crosses one edge of the 600 unit viewport.
    scroll->SetContentPosition({0, -290});  // scrolled part-way: rows cut at both edges
    const Pixels& shot = Shoot();
    // above and below the viewport only the page background shows
    EXPECT_EQ(Rgb(shot, OUT_W / 2, OUT_H / 2 - 600 / 6 - 4), 0x541424u) << "content leaked above the viewport";
    EXPECT_EQ(Rgb(shot, OUT_W / 2, OUT_H / 2 + 600 / 6 + 4), 0x541424u) << "content leaked below the viewport";
    ExpectMatches(shot, "scroll_clip");
}

TEST(HeadlessRendererTest, DirtyRectanglesGiveTheSameFrameAsAFullRedraw) {
    auto sprite = Checker();
    DrawList list;
    for (int i = 0; i < 12; ++i) {
        DrawQuad q;
        q.pixels = sprite;
        q.version = sprite->version;
        q.source = {0, 0, 64, 64};
        // Neighbouring quads overlap and are translucent, so the result depends on what lies
        // beneath. Repainting a region without first restoring its background would blend some
        // quads twice and show up as a difference.
        q.origin = {60.f + 70 * i, 100.f + 120 * i};
        q.axisX = {200, 40};
        q.axisY = {-40, 200};
        q.color = {1, 1, 1, 0.6f};
        q.clip = {0, 0, 1080, 1920};
        list.quads.push_back(q);
    }
    HeadlessRenderer incremental(270, 480), full(270, 480);
    full.SetIncremental(false);
    incremental.Render(list);
    full.Render(list);
    // move one quad, drop another, change a sprite's pixels in place: all three must be repainted
    list.quads[3].origin += Vec2{35, -20};
    list.quads.erase(list.quads.begin() + 7);
    sprite->At(20, 20) = Pixels::Pack(0, 255, 0, 255);
    // The quads still point to the same pixels after the edit, so the version number is what tells
    // a renderer that they changed. It has to be copied into each quad again.
    sprite->Touch();
    for (DrawQuad& q : list.quads) q.version = sprite->version;
    incremental.Render(list);
    full.Render(list);
    // Both renderers received the same two lists, so the full redraw serves as the reference, and
    // the frames must agree bit for bit.
    EXPECT_EQ(incremental.Frame().rgba, full.Frame().rgba);
    // nothing changed: nothing is drawn
    incremental.Render(list);
    EXPECT_EQ(incremental.LastDrawnPixels(), 0);
}

TEST(RendererTest, LetterboxMapsOutputPixelsToTheCanvas) {
    // The smaller ratio sets the scale: 1000 / 1080 against 960 / 1920 gives 0.5. The canvas is
    // then 540 pixels wide, with a bar of 230 on each side.
    HeadlessRenderer wide(1000, 960);  // wider than portrait: bars left and right
    EXPECT_FLOAT_EQ(wide.Density(), 0.5f);
    const RectF v = wide.CanvasViewport();
    EXPECT_FLOAT_EQ(v.x, (1000 - 540) / 2.f);
    EXPECT_FLOAT_EQ(v.w, 540);
    const Vec2 c = wide.OutputToCanvas({v.x + 270, 480});
    EXPECT_NEAR(c.x, 540, 1e-3);
    EXPECT_NEAR(c.y, 960, 1e-3);
    // Width decides here: 540 / 1080 = 0.5 makes the canvas 960 pixels high and leaves 120 above
    // and below, so output row 120 is canvas row 0.
    HeadlessRenderer tall(540, 1200);  // taller: bars above and below
    EXPECT_FLOAT_EQ(tall.CanvasViewport().y, (1200 - 960) / 2.f);
    EXPECT_NEAR(tall.OutputToCanvas({0, 120}).y, 0, 1e-3);
}
}  // namespace
