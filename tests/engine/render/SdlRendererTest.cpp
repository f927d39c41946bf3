// The window renderer on SDL's offscreen video driver (no display needed):
// textures are filled once per Pixels version, never per frame.
#include "engine/render/SdlRenderer.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "engine/image/PngFile.h"

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
// The video driver (libEGL, Mesa) keeps allocations it never frees, made lazily
// while drawing too; the leak checker looks away for the length of each test.
inline void QuietDriver(bool on) { on ? __lsan_disable() : __lsan_enable(); }
#else
inline void QuietDriver(bool) {}
#endif

namespace {
class SdlRendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        QuietDriver(true);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            GTEST_SKIP() << "SDL's offscreen video driver is not available: " << SDL_GetError();
        ASSERT_NO_FATAL_FAILURE(Open(270, 480));
    }
    // A software renderer with a window of that size (the one kept before goes).
    void Open(int width, int height) {
        renderer.reset();
        SdlRenderer::Options o;
        o.width = width;
        o.height = height;
        o.software = true;
        o.vsync = false;
        renderer = SdlRenderer::Create(o);
        ASSERT_TRUE(renderer) << SDL_GetError();
    }
    void TearDown() override {
        renderer.reset();
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        QuietDriver(false);
        unsetenv("SDL_VIDEODRIVER");
    }
    static DrawQuad QuadOf(const std::shared_ptr<Pixels>& p, Vec2 at) {
        DrawQuad q;
        q.pixels = p;
        q.version = p->version;
        q.source = {0, 0, static_cast<float>(p->width), static_cast<float>(p->height)};
        q.origin = at;
        q.axisX = {400, 0};
        q.axisY = {0, 400};
        q.color = Color::White();
        q.clip = {0, 0, 1080, 1920};
        return q;
    }
    std::unique_ptr<SdlRenderer> renderer;
};

TEST_F(SdlRendererTest, UploadsAPictureOnlyWhenItsVersionChanges) {
    auto a = std::make_shared<Pixels>(32, 32, Pixels::Pack(255, 0, 0, 255));
    auto b = std::make_shared<Pixels>(16, 16, Pixels::Pack(0, 0, 255, 255));
    DrawList list;
    list.quads = {QuadOf(a, {100, 100}), QuadOf(b, {600, 100}), QuadOf(a, {100, 900})};  // a twice
    for (int frame = 0; frame < 10; ++frame) renderer->Render(list);
    EXPECT_EQ(renderer->TextureUploads(), 2u);
    a->At(3, 3) = Pixels::Pack(0, 255, 0, 255);
    a->Touch();  // the scratch cover's way: same Pixels, new version
    renderer->Render(list);
    renderer->Render(list);
    EXPECT_EQ(renderer->TextureUploads(), 3u);
}

// A picture drawn 1:1 (64 pixels at density 0.25): a change in a small box
// sends only that box, lands where it belongs, and a whole change sends all.
TEST_F(SdlRendererTest, UploadsOnlyTheBoxThatChanged) {
    auto p = std::make_shared<Pixels>(64, 64, Pixels::Pack(255, 0, 0, 255));
    DrawList list;
    list.clear = Color::Rgb(0x000000);
    DrawQuad q = QuadOf(p, {0, 0});
    q.axisX = {256, 0};
    q.axisY = {0, 256};
    list.quads.push_back(q);
    renderer->Render(list);
    EXPECT_EQ(renderer->BytesUploaded(), 64u * 64 * 4);

    // two strokes before the next frame: both boxes go, in one upload around them
    for (int y = 10; y < 14; ++y)
        for (int x = 20; x < 30; ++x) p->At(x, y) = Pixels::Pack(0, 255, 0, 255);
    p->Touch({20, 10, 30, 14});
    p->At(40, 30) = Pixels::Pack(0, 0, 255, 255);
    p->Touch({40, 30, 41, 31});
    list.quads[0].version = p->version;
    renderer->Render(list);
    EXPECT_EQ(renderer->BytesUploaded(), 64u * 64 * 4 + 21u * 21 * 4);
    EXPECT_EQ(renderer->TextureUploads(), 2u);

    const std::string path = std::string(SCRATCH_BINARY_DIR) + "/sdl_renderer_partial.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    auto shot = LoadPng(path);
    ASSERT_TRUE(shot);
    const RectF view = renderer->CanvasViewport();
    auto at = [&](int x, int y) { return shot->At(static_cast<int>(view.x) + x, static_cast<int>(view.y) + y) & 0xFFFFFF; };
    EXPECT_EQ(at(25, 12), 0x00FF00u);   // the new pixels, where they were written
    EXPECT_EQ(at(40, 30), 0xFF0000u);
    EXPECT_EQ(at(5, 5), 0x0000FFu);     // the rest as it was
    EXPECT_EQ(at(35, 20), 0x0000FFu);   // inside the sent box, unchanged

    p->Touch();
    list.quads[0].version = p->version;
    renderer->Render(list);
    EXPECT_EQ(renderer->BytesUploaded(), 2u * 64 * 64 * 4 + 21u * 21 * 4);
}

TEST_F(SdlRendererTest, ScreenshotShowsTheLastFrameLetterboxed) {
    auto red = std::make_shared<Pixels>(8, 8, Pixels::Pack(255, 0, 0, 255));
    DrawList list;
    list.clear = Color::Rgb(0x000000);
    DrawQuad q = QuadOf(red, {0, 0});
    q.axisX = {1080, 0};
    q.axisY = {0, 1920};
    list.quads.push_back(q);
    renderer->Render(list);
    const std::string path = std::string(SCRATCH_BINARY_DIR) + "/sdl_renderer_test.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    EXPECT_EQ(renderer->OutputWidth(), 270);
    EXPECT_FLOAT_EQ(renderer->Density(), 0.25f);
    // a window point maps through the letterbox to canvas units
    const Vec2 c = renderer->WindowToCanvas({135, 240});
    EXPECT_NEAR(c.x, 540, 1);
    EXPECT_NEAR(c.y, 960, 1);
}
// The software renderer's triangle filler keeps texel x area in 32 bits: a big
// turned picture (the celebration's rays on a 1080-wide screen) came out as
// slanted stripes. Drawn whole, every pixel inside it is the picture's colour.
TEST_F(SdlRendererTest, DrawsABigTurnedPictureWhole) {
    ASSERT_NO_FATAL_FAILURE(Open(1080, 1920));
    ASSERT_FLOAT_EQ(renderer->Density(), 1.f);
    auto red = std::make_shared<Pixels>(1024, 1024, Pixels::Pack(255, 0, 0, 255));
    DrawList list;
    list.clear = Color::Rgb(0x000000);
    DrawQuad q = QuadOf(red, {0, 0});
    const float side = 1500, c = std::cos(0.5f), s = std::sin(0.5f);
    q.axisX = {side * c, side * s};
    q.axisY = {-side * s, side * c};
    q.origin = Vec2{540, 960} - (q.axisX + q.axisY) * 0.5f;  // turned about the screen's centre
    list.quads.push_back(q);
    renderer->Render(list);
    const std::string path = std::string(SCRATCH_BINARY_DIR) + "/sdl_renderer_turned.png";
    ASSERT_TRUE(renderer->SaveScreenshot(path));
    auto shot = LoadPng(path);
    ASSERT_TRUE(shot);
    int wrong = 0;
    for (int y = 960 - 700; y <= 960 + 700; y += 7)
        for (int x = 540 - 500; x <= 540 + 500; x += 7) {
            const float dx = x - 540.f, dy = y - 960.f;  // inside the turned square, away from its edges
            if (std::abs(dx * c + dy * s) > side / 2 - 4 || std::abs(-dx * s + dy * c) > side / 2 - 4) continue;
            if ((shot->At(x, y) & 0xFFFFFF) != (Pixels::Pack(255, 0, 0, 255) & 0xFFFFFF)) ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}
}  // namespace
