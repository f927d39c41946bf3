// The scripted-scratch player on one surface, the stroke points of the
// auto-scratch scripts, and the CPU scratch mask.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/Scene.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "game/play/GameController.h"
#include "game/play/ScratchAnimation.h"
#include "game/play/ScratchMask.h"
#include "tests/support/GameState.h"

namespace {
// Frames are stepped by hand at this fixed length, so a stroke's progress per frame is its speed /
// 60: speed 8 moves 8 / 60 = 0.133 of the way each frame.
constexpr double FRAME = 1.0 / 60;

// One 200 x 100 pixel cover with a small brush and a player on it.
struct Surface {
    // Declared before the scene, so it is built first and destroyed last: the components in the
    // scene have the game state for their whole life.
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* object = nullptr;
    ScratchSurface* surface = nullptr;
    ScratchAnimation* player = nullptr;
    Surface() {
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        object = canvas->AddChild("Cover");
        object->rect.sizeDelta = {200, 100};
        surface = object->AddComponent<ScratchSurface>();
        surface->SetBrush({4, 1});
        surface->Reset();
        object->AddComponent<EraseProgress>();
        player = object->AddComponent<ScratchAnimation>();
        // The first step starts the components while IsActive is still unset, so the frames a test
        // counts begin with the script's own first frame.
        scene.Advance(FRAME, FRAME);  // started
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) scene.Advance(FRAME, FRAME);
    }
    // Coordinates are cut to whole pixels, so 168.33 reads pixel 168. A pixel counts as erased
    // once its alpha is under the surface's own limit, not only at 0.
    bool Erased(float x, float y) const { return surface->Cover()->AlphaAt(int(x), int(y)) < ScratchSurface::ERASED_BELOW; }
};

// The aggregate holds both scales before the speed, while the parameters here take the speed
// first. One scale fills both, so the brush keeps its size along the stroke.
Scratch Stroke(Vec2 from, Vec2 to, float speed = 8, float scale = 1) { return {from, to, scale, scale, speed}; }
}  // namespace

TEST(ScratchAnimation, TheFirstSegmentOfAScriptIsAStampAtItsStart) {
    Surface s;
    s.player->Scratches = {Stroke({20, 50}, {180, 50})};
    s.player->IsActive = true;
    s.Frames(1);
    EXPECT_TRUE(s.Erased(20, 50));
    EXPECT_FALSE(s.Erased(30, 50)) << "the first frame draws from the start to the start";
    EXPECT_FALSE(s.player->isFirstFrame);
    EXPECT_EQ(s.player->previousPosition, (Vec2{20, 50}));
}

// Each frame draws up to the fraction reached so far and then advances by 8 / 60. After 7 frames
// the fraction is 0.933; the eighth takes it to 1.067, which ends the stroke without a segment to
// the very end.
TEST(ScratchAnimation, AStrokeAtSpeed8TakesEightFramesAndStopsShortOfItsEnd) {
    Surface s;
    s.player->Scratches = {Stroke({20, 30}, {180, 30}), Stroke({20, 70}, {180, 70})};
    s.player->IsActive = true;
    s.Frames(7);
    EXPECT_EQ(s.player->currentScratchIndex, 0);
    s.Frames(1);
    EXPECT_EQ(s.player->currentScratchIndex, 1) << "the eighth frame passes progress 1";
    // An empty previous position makes the next stroke begin with a stamp instead of a line from
    // where this one stopped.
    EXPECT_FALSE(s.player->previousPosition.has_value());
    // The segment of that frame ended at 7/8 of the way (the fraction before its advance).
    const float lastX = 20 + 160 * (7 * 8 / 60.f);
    EXPECT_TRUE(s.Erased(lastX - 1, 30));
    // The last segment ends at x = 20 + 160 x 0.933 = 169.3 and the brush reaches 4 pixels
    // further, to 173.3, so 176 stays covered.
    EXPECT_FALSE(s.Erased(176, 30));
    EXPECT_FALSE(s.Erased(100, 70)) << "the next stroke starts afresh at its own start";
    s.Frames(1);
    EXPECT_TRUE(s.Erased(20, 70));
    EXPECT_FALSE(s.Erased(40, 70));
    EXPECT_FALSE(s.Erased(20 + 160 * (7 * 8 / 60.f) + 5, 30)) << "no line joins the two strokes";
}

TEST(ScratchAnimation, TheScriptStopsItselfCompleteAtItsEnd) {
    Surface s;
    s.player->Scratches = {Stroke({20, 30}, {180, 30}), Stroke({20, 70}, {180, 70})};
    s.player->IsActive = true;
    // Two strokes of 8 frames make 16: after 15 the script still runs, and the next frame ends it.
    s.Frames(15);
    EXPECT_TRUE(s.player->IsActive);
    EXPECT_FALSE(s.player->IsComplete);
    s.Frames(1);
    EXPECT_FALSE(s.player->IsActive);
    EXPECT_TRUE(s.player->IsComplete);
    EXPECT_EQ(s.player->currentScratchIndex, 0);
    const int64_t erased = s.surface->ErasedPixels();
    s.Frames(10);
    EXPECT_EQ(s.surface->ErasedPixels(), erased) << "a stopped script draws nothing";
}

TEST(ScratchAnimation, ABrushScaleAlongTheStroke) {
    Surface s;
    // The stroke starts and ends at one point, so only the brush size decides what is erased:
    // radius 4 x 3 = 12 reaches x = 112, past the pixel checked at 110.
    s.player->Scratches = {Stroke({100, 50}, {100, 50}, 8, 3)};
    s.player->IsActive = true;
    s.Frames(1);
    EXPECT_EQ(s.surface->BrushScale(), (Vec2{3, 3}));
    EXPECT_TRUE(s.Erased(110, 50)) << "radius 4 x 3";
}

TEST(ScratchAnimation, ResetsAsANewCardIsDealt) {
    Surface s;
    s.player->ResetScratchIndex();
    EXPECT_TRUE(s.player->IsComplete) << "marked as at its end";
    EXPECT_FALSE(s.player->IsActive);
    // The new-game event clears the complete mark but does not start the script; IsActive has to
    // be set separately.
    s.state.Hub().CallStartNewGame();
    EXPECT_FALSE(s.player->IsComplete);
    EXPECT_FALSE(s.player->IsActive);
    EXPECT_TRUE(s.player->isFirstFrame);
}

// With no strokes there is no entry 0 to read, so the player has to switch itself off before it
// draws.
TEST(ScratchAnimation, AnEmptyScriptStopsAtOnce) {
    Surface s;
    s.player->IsActive = true;
    s.Frames(1);
    EXPECT_FALSE(s.player->IsActive);
    EXPECT_EQ(s.surface->ErasedPixels(), 0);
}

TEST(ScratchAnimation, AutoScratchStrokePoints) {
    struct Case {
        int count, maxPoints;
        float maxX, maxY;
        Vec2 point;
    };
    // Even counts lie on x = 0 and step down from maxY, odd counts lie on y = maxY and step right.
    // Both steps are 2 x max / (maxPoints / 2): for 22 points and maxY 360 that is 720 / 11 =
    // 65.45, so count 0 gives 360 - 65.45 = 294.545. Count 23, past maxPoints, gives the origin.
    const Case cases[] = {
        {0, 22, 690, 360, {0, 294.545f}},    {1, 22, 690, 360, {125.455f, 360}}, {2, 22, 690, 360, {0, 229.091f}},
        {3, 22, 690, 360, {250.909f, 360}},  {22, 22, 690, 360, {0, -425.455f}}, {23, 22, 690, 360, {0, 0}},
        {0, 6, 400, 360, {0, 120}},          {1, 6, 400, 360, {266.667f, 360}},  {2, 6, 400, 360, {0, -120}},
        {3, 6, 400, 360, {533.333f, 360}},   {4, 6, 400, 360, {0, -360}},        {5, 6, 400, 360, {800, 360}},
        {6, 6, 400, 360, {0, -600}},
    };
    for (const Case& c : cases) {
        const Vec2 p = GameController::CalcPoints(c.count, c.maxPoints, c.maxX, c.maxY);
        EXPECT_NEAR(p.x, c.point.x, 1e-3) << c.count << " of " << c.maxPoints;
        EXPECT_NEAR(p.y, c.point.y, 1e-3) << c.count << " of " << c.maxPoints;
    }
}

TEST(ScratchMask, ErasesADiscOnceAndClipsAtTheEdges) {
    ScopedGameState state;
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    Object* o = canvas->AddChild("Mask");
    // The fractions show that the mask's size drops to whole pixels: 64.7 x 40.2 becomes 64 x 40.
    o->rect.sizeDelta = {64.7f, 40.2f};
    o->AddComponent<Image>();
    auto* mask = o->AddComponent<ScratchMask>();
    ASSERT_EQ(mask->width, 64);
    ASSERT_EQ(mask->height, 40);
    // The image shows the mask's own texture rather than a copy, so erased pixels need no
    // transfer.
    EXPECT_EQ(o->GetComponent<Image>()->pixels, mask->maskTexutre);
    int raised = 0;
    mask->OnScratch.Subscribe(&raised, [&] { ++raised; });

    auto clear = [&] {
        int n = 0;
        // Alpha sits in the top byte of a packed pixel, so a shift by 24 leaves it alone, and 0
        // means fully erased.
        for (uint32_t px : mask->maskTexutre->rgba) n += (px >> 24) == 0;
        return n;
    };
    mask->Scratch(0, 0);
    // The quarter with x >= 0 and y >= 0 of the disc: per column i, rows 0..ceil(sqrt(100 - i*i)).
    int expected = 0;
    // Column 0 adds 10 + 1 = 11 pixels, column 6 adds 8 + 1 = 9 and column 10 adds 1; the eleven
    // columns come to 97. The other three quarters fall outside the mask.
    for (int i = 0; i <= 10; ++i) expected += int(std::ceil(std::sqrt(100.f - float(i * i)))) + 1;
    EXPECT_EQ(clear(), expected);
    EXPECT_EQ(raised, 1);
    const uint64_t version = mask->maskTexutre->version;
    mask->Scratch(0, 0);
    EXPECT_EQ(clear(), expected);
    EXPECT_EQ(raised, 1) << "nothing changed, nothing raised";
    // The version stays as well, so a scratch over an already cleared disc does not mark the
    // texture as changed.
    EXPECT_EQ(mask->maskTexutre->version, version);
    mask->Reset();
    EXPECT_EQ(clear(), 0);
}
