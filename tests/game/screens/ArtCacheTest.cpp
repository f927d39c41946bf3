// The art kept in the data folder: drawn and written on the first launch,
// read back on the next, drawn again over a file that does not fit.
#include "game/screens/ArtCache.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/SpriteCache.h"
#include "game/art/Art.h"
#include "tests/support/SpriteCacheBytes.h"

namespace {
namespace fs = std::filesystem;
// A low density keeps the pictures small, and it is part of both the file's path and its key.
constexpr float DENSITY = 0.1f;


struct ArtCacheTest : testing::Test {
    // The process id in the name keeps test programs running at the same time out of each other's
    // folder.
    fs::path dir = fs::temp_directory_path() / ("art_cache_test_" + std::to_string(::getpid()));
    // Cleared before as well as after, since a run that was cut off may have left files that would
    // count as an earlier launch.
    void SetUp() override { fs::remove_all(dir); }
    void TearDown() override { fs::remove_all(dir); }
    std::string Path() const { return ArtCache::PathFor(dir.string(), DENSITY); }
    // Decodes the file under the key for this density. A file that cannot be opened reads as empty
    // bytes, and Decode then decides whether there is anything to return.
    std::optional<std::vector<CachedSprite>> Kept() const {
        std::ifstream in(Path(), std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return Decode(bytes, Art::CacheKey(DENSITY));
    }
};

// Each launch gets a fresh Assets with nothing in it, so whatever it holds afterwards came from
// that one Draw call.
TEST_F(ArtCacheTest, FirstLaunchDrawsAndKeepsTheNextReadsTheSamePictures) {
    Assets drawn;
    const DrawnArt first = ArtCache::Draw(drawn, DENSITY, dir.string());
    const auto kept = Kept();
    ASSERT_TRUE(kept);
    EXPECT_GT(kept->size(), 100u);

    Assets read;
    const DrawnArt second = ArtCache::Draw(read, DENSITY, dir.string());
    // Reading the file must report the same number of sprites as drawing them did.
    EXPECT_EQ(second.sprites, first.sprites);
    EXPECT_EQ(read.Density(), DENSITY);
    for (const CachedSprite& c : *kept) {
        // Sprites outside an atlas are found by name alone, the others as atlas, slash, name.
        const std::string path = c.atlas.empty() ? c.sprite.name : c.atlas + "/" + c.sprite.name;
        const Sprite* a = drawn.Find(path);
        const Sprite* b = read.Find(path);
        ASSERT_TRUE(a && b) << path;
        EXPECT_EQ(a->pixels->rgba, b->pixels->rgba) << path;
        EXPECT_EQ(a->unitsPerPixel, b->unitsPerPixel) << path;
    }
    EXPECT_EQ(read.AtlasNames("uiAtlas"), drawn.AtlasNames("uiAtlas"));
    EXPECT_EQ(read.AtlasNames("flagsAtlas"), drawn.AtlasNames("flagsAtlas"));  // still drawn on first use
    EXPECT_TRUE(read.FindInAtlas("flagsAtlas", "br"));

    // the second launch read the file: a picture planted in it shows up
    std::vector<CachedSprite> planted = *kept;
    planted.push_back({"uiAtlas", Sprite{"Planted", std::make_shared<Pixels>(2, 2), 10, {}}});
    // Written under the same valid key with one extra picture. Drawing would never produce
    // "Planted", so finding it proves that the file was read.
    std::ofstream(Path(), std::ios::binary | std::ios::trunc) << Encode(Art::CacheKey(DENSITY), planted);
    Assets third;
    ArtCache::Draw(third, DENSITY, dir.string());
    EXPECT_TRUE(third.FindInAtlas("uiAtlas", "Planted"));

    // another density replaces the file: one set of pictures is kept, not one per size the window took
    Assets other;
    // The density changes the path, so the old file has to be deleted rather than overwritten.
    ArtCache::Draw(other, 0.05f, dir.string());
    EXPECT_TRUE(fs::exists(ArtCache::PathFor(dir.string(), 0.05f)));
    EXPECT_FALSE(fs::exists(Path()));
}

TEST_F(ArtCacheTest, AFileThatDoesNotFitIsDrawnAgainAndReplaced) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    // Three ways not to fit: a well-formed file under a different key, bytes that are no such file
    // at all, and a file with the right key that stops after 60 bytes.
    const Case cases[] = {
        {"another version", Encode("art 0 density 0.1000", {})},
        {"garbage", std::string(1000, 'x')},
        {"cut short", Encode(Art::CacheKey(DENSITY), {{"", Sprite{"P", std::make_shared<Pixels>(4, 4), 1, {}}}})
                          .substr(0, 60)},
    };
    for (const Case& c : cases) {
        // SetUp removed the folder, and opening a file for writing does not create missing
        // folders.
        fs::create_directories(fs::path(Path()).parent_path());
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Draw looks. Opening also empties the good file left by the previous case.
        std::ofstream(Path(), std::ios::binary) << c.bytes;
        Assets assets;
        const DrawnArt art = ArtCache::Draw(assets, DENSITY, dir.string());
        EXPECT_GT(art.sprites, 300) << c.what;
        EXPECT_TRUE(assets.FindInAtlas("uiAtlas", "Coin")) << c.what;
        EXPECT_TRUE(Kept()) << c.what;  // written again for this art
    }
}

TEST_F(ArtCacheTest, AFolderThatCannotBeWrittenStillGivesTheArt) {
    fs::create_directories(dir);
    // A plain file takes the name of the cache folder, so the folder cannot be created. Keeping
    // the art then fails, but the drawn pictures must still reach Assets.
    std::ofstream(dir / "cache") << "a file where the folder would be";
    Assets assets;
    EXPECT_GT(ArtCache::Draw(assets, DENSITY, dir.string()).sprites, 300);
    EXPECT_TRUE(assets.FindInAtlas("uiAtlas", "Coin"));
}
}  // namespace
