/*
 * Builds the game's drawn art into an asset store at a quarter of a pixel per unit, then looks
 * pictures up by the same paths and atlas names and checks their sizes, slices and colours. Foil
 * covers are made separately, straight into pixels, and compared by their opacity and tint. Colour
 * checks read a packed pixel with red in the lowest byte, then green, blue and alpha.
 */
#include "game/art/Art.h"

#include <gtest/gtest.h>

#include "engine/render/TextCache.h"

namespace {
// Everything the game looks up by name is drawn, at the size the density asks for.
TEST(ArtTest, DrawsEveryNamedPictureForTheDensity) {
    Assets assets;
    const DrawnArt report = Art::BuildAll(assets, 0.25f);
    EXPECT_EQ(assets.Density(), 0.25f);
    for (const std::string& game : Art::GAMES) {
        for (const std::string& path : {"Cards/bgs/" + game + "_bg", "Cards/thumbs/" + game + "_thumb",
                                        "Cards/titles/" + game + "_en_us"}) {
            const Sprite* s = assets.Find(path);
            // A fatal check, because the next line reads through both pointers.
            ASSERT_TRUE(s && s->pixels) << path;
            EXPECT_GT(s->pixels->width, 10) << path;
        }
    }
    EXPECT_TRUE(assets.Exists("Cards/thumbs/default_thumb"));
    EXPECT_TRUE(assets.Exists("Cards/titles/default_Title"));
    EXPECT_FALSE(assets.Exists("Cards/bgs/NoSuchGame_bg"));
    ASSERT_EQ(assets.AtlasNames("cardIcons").size(), 15u);
    // Index 14 holds "14" only if names keep numeric order. Sorted as text, "14" would come
    // seventh, after "0", "1", "10", "11", "12" and "13".
    EXPECT_EQ(assets.AtlasNames("cardIcons")[14], "14");
    for (const char* border : {"Border_bronze1", "Border_bronze2", "Border_bronze3", "Border_silver1", "Border_silver2",
                               "Border_silver3", "Border_gold1", "Border_gold2", "Border_gold3"})
        EXPECT_TRUE(assets.FindInAtlas("borderAtlas", border)) << border;
    EXPECT_EQ(assets.AtlasNames("avatarAtlas").size(), 12u);
    EXPECT_TRUE(assets.FindInAtlas("avatarAtlas", "Avatar_01"));
    EXPECT_GT(assets.AtlasNames("flagsAtlas").size(), 200u);
    for (const char* code : {"br", "us", "pt"}) EXPECT_TRUE(assets.FindInAtlas("flagsAtlas", code)) << code;
    for (const std::string& name : Art::UI_SPRITES) EXPECT_TRUE(assets.FindInAtlas("uiAtlas", name)) << name;
    EXPECT_TRUE(assets.Exists("Scratch/cover_silver"));
    EXPECT_TRUE(assets.Exists("Scratch/cover_gold"));
    EXPECT_GT(report.sprites, 300);

    // drawn for the density: a 128-unit coin is 32 pixels at 0.25 and covers 128 units either way
    const Sprite* coin = assets.FindInAtlas("uiAtlas", "Coin");
    ASSERT_TRUE(coin);
    EXPECT_EQ(coin->pixels->width, 32);
    // 32 pixels at 4 units per pixel give 128 units, so layout stays the same whatever the
    // density.
    EXPECT_FLOAT_EQ(coin->pixels->width * coin->unitsPerPixel, 128);
    // a stretchable button says which border keeps its size
    const Sprite* button = assets.FindInAtlas("uiAtlas", "Button_Green");
    ASSERT_TRUE(button);
    EXPECT_FLOAT_EQ(button->slice.left, 10);
    // emoji art came out in colour, not as blank boxes
    const Sprite* lemon = assets.FindInAtlas("cardIcons", "0");
    ASSERT_TRUE(lemon);
    const uint32_t centre = lemon->pixels->At(lemon->pixels->width / 2, lemon->pixels->height / 2);
    // Yellow means high red and green with low blue. A white blank box would fail the blue bound
    // of 120.
    EXPECT_GT(centre & 0xFF, 180u) << "the lemon's middle should be yellow";
    EXPECT_GT((centre >> 8) & 0xFF, 150u);
    EXPECT_LT((centre >> 16) & 0xFF, 120u);
}

TEST(ArtTest, CoversAreOpaqueFoilOfTheAskedSize) {
    const Pixels silver = Art::MakeCover(Art::Cover::Silver, 400, 200, 0.5f);
    EXPECT_EQ(silver.width, 200);
    EXPECT_EQ(silver.height, 100);
    for (uint32_t p : silver.rgba) ASSERT_EQ(p >> 24, 255u) << "a cover must hide everything beneath it";
    const Pixels gold = Art::MakeCover(Art::Cover::Gold, 400, 200, 0.5f);
    // The covers are 200 by 100 pixels, so this samples the centre of each.
    const uint32_t s = silver.At(100, 50), g = gold.At(100, 50);
    EXPECT_GT(g & 0xFF, ((g >> 16) & 0xFF) + 40) << "gold foil is warmer than it is blue";
    EXPECT_LT(std::abs(static_cast<int>(s & 0xFF) - static_cast<int>((s >> 16) & 0xFF)), 40) << "silver is grey";
}
}  // namespace
