/*
 * Checks that a text is rasterised once for each distinct look and reused after that: first by
 * asking TextCache directly, then by building frames of a label in a scene. The evidence in both
 * is the count from Rasterisations(), since a needless raster would give the same picture. The
 * last test goes without a cache and compares the layout that RasteriseText produces with what
 * MeasureText predicts. It puts a sprite into the shared Assets store, so it clears that store
 * before and after.
 */
#include "engine/render/TextCache.h"

#include <gtest/gtest.h>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/DrawListBuilder.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"

namespace {
TEST(TextCacheTest, TheSameTextIsRasterisedOnce) {
    TextCache cache;
    TextStyle style;
    style.size = 48;
    const std::vector<TextSpan> hello{TextSpan{"Hello", {}, 0, false, {}}};
    auto a = cache.Lookup(hello, style, 0.5f);
    auto b = cache.Lookup(hello, style, 0.5f);
    EXPECT_EQ(cache.Rasterisations(), 1u);
    EXPECT_EQ(a, b);
    ASSERT_TRUE(a->pixels);
    EXPECT_GT(a->pixels->width, 0);
    // anything that changes the pixels is a new raster: text, colour, size, density
    cache.Lookup({TextSpan{"Hello!", {}, 0, false, {}}}, style, 0.5f);
    // Changed on a copy, so the last lookup differs from the first in density alone: 1 raster so
    // far, plus one each for text, colour and density, makes 4.
    TextStyle red = style;
    red.color = Color::Rgb(0xFF0000);
    cache.Lookup(hello, red, 0.5f);
    cache.Lookup(hello, style, 1.0f);
    EXPECT_EQ(cache.Rasterisations(), 4u);
}

TEST(TextCacheTest, FramesOfAStillOrFadingTextNeverRasteriseAgain) {
    TextCache cache;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* label = canvas->AddChild("Label");
    label->rect.sizeDelta = {600, 120};
    auto* fade = label->AddComponent<FadeGroup>();
    auto* text = label->AddComponent<Text>();
    text->SetText("Coins 1,250 <sprite=\"DiamondAsset\" index=0>");
    DrawListBuilder builder(cache);
    DrawList list;
    for (int frame = 0; frame < 30; ++frame) {
        // Runs from 1 down to about 0.03 and never reaches 0, so the label stays visible in all 30
        // frames.
        fade->alpha = 1 - frame / 30.f;  // a fade rides on the quad's colour
        builder.Build(*canvas, 0.5f, list);
        cache.EndFrame();
    }
    EXPECT_EQ(cache.Rasterisations(), 1u);
    // Only two digits differ and the icon tag stays, yet this must count as a new text.
    text->SetText("Coins 1,300 <sprite=\"DiamondAsset\" index=0>");
    builder.Build(*canvas, 0.5f, list);
    EXPECT_EQ(cache.Rasterisations(), 2u);
}

TEST(TextCacheTest, WrapsAtTheWidthAndPlacesIconsInTheLine) {
    Assets::Get().Clear();
    auto square = std::make_shared<Pixels>(20, 10, Pixels::Pack(255, 255, 255, 255));  // twice as wide as tall
    Assets::Get().AddToAtlas("Wide", Sprite{"Wide", square, 1, {}});
    TextStyle style;
    // At density 1 an em is 40 pixels, so the 20 x 10 picture should come out near 80 x 40.
    style.size = 40;
    style.wrapWidth = 300;
    const std::vector<TextSpan> spans{TextSpan{"one two three four five six seven ", {}, 0, false, {}},
                                      TextSpan{{}, "Wide", 0, false, {}}};
    const TextImage img = RasteriseText(spans, style, 1);
    EXPECT_GE(img.lines, 2);
    EXPECT_LE(img.size.x, 300 + 1);
    ASSERT_EQ(img.icons.size(), 1u);
    EXPECT_NEAR(img.icons[0].rect.w, 2 * img.icons[0].rect.h, 1);  // keeps the picture's aspect
    EXPECT_NEAR(img.icons[0].rect.h, 40, 1);                       // one em tall
    EXPECT_GT(img.icons[0].rect.y, img.size.y / 2) << "the icon should follow the text onto the last line";
    // measuring gives the raster's size without drawing
    const Vec2 m = MeasureText(spans, style, 1);
    EXPECT_NEAR(m.x, img.size.x, 1);
    EXPECT_NEAR(m.y, img.size.y, 1);
    Assets::Get().Clear();
}
}  // namespace
