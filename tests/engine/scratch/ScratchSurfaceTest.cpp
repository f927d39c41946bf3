#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchReport.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/time/Random.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"

namespace {
// The count a reader of the pixels would make, independent of the surface's books.
int64_t CountBelow(const Pixels& p, uint8_t threshold) {
    int64_t n = 0;
    for (uint32_t c : p.rgba) n += (c >> 24) < threshold;
    return n;
}

// Distance from point p to segment ab.
float DistanceToSegment(Vec2 p, Vec2 a, Vec2 b) {
    const Vec2 ab = b - a;
    const float len2 = ab.x * ab.x + ab.y * ab.y;
    float t = len2 > 0 ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / len2 : 0;
    t = std::clamp(t, 0.0f, 1.0f);
    return (p - (a + ab * t)).Length();
}

struct ScratchTest : testing::Test {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    Object* card = nullptr;
    ScratchManager* manager = nullptr;
    ScratchSurface* surface = nullptr;
    EraseProgress* progress = nullptr;

    void SetUp() override {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        // Built detached and adopted, as a layout or a clone arrives.
        auto tree = Object::Detached(scene, "ScratchCard");
        tree->rect.anchoredPosition = {100, 200};
        tree->rect.pivot = {0, 0};
        tree->rect.anchorMin = tree->rect.anchorMax = {0, 0};  // placed from the canvas top-left
        tree->rect.sizeDelta = {300, 160};
        tree->AddComponent<ScratchManager>();
        tree->AddComponent<ScratchSurface>();
        tree->AddComponent<EraseProgress>();
        card = canvas->Adopt(std::move(tree));
        manager = card->GetComponent<ScratchManager>();
        surface = card->GetComponent<ScratchSurface>();
        progress = card->GetComponent<EraseProgress>();
    }
};
}  // namespace

TEST_F(ScratchTest, FreshCoverIsOpaqueAndDrawnByTheImage) {
    ASSERT_EQ(surface->Width(), 300);
    ASSERT_EQ(surface->Height(), 160);
    EXPECT_EQ(CountBelow(*surface->Cover(), 255), 0);
    EXPECT_EQ(progress->GetProgress(), 0.0f);
    EXPECT_EQ(progress->RecomputeNow(), 0.0f);
    auto* image = card->GetComponent<Image>();
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->pixels, surface->Cover());
    EXPECT_EQ(manager->Card(), surface);
    EXPECT_EQ(manager->Progress(), progress);
}

TEST_F(ScratchTest, KeptFractionEqualsAFullRecountOverRandomStrokes) {
    Random random(20261222);
    std::vector<float> reported;
    progress->onProgress.Subscribe(nullptr, [&](float f) { reported.push_back(f); });
    for (int stroke = 0; stroke < 40; ++stroke) {
        surface->SetBrushScale({random.RandReal(0.1f, 0.8f), random.RandReal(0.1f, 0.8f)});
        // Some strokes start or end off the cover, as a finger leaving the card does.
        const Vec2 a{random.RandReal(-40, 340), random.RandReal(-40, 200)};
        const Vec2 b{random.RandReal(-40, 340), random.RandReal(-40, 200)};
        surface->EraseLine(a, b);
        const float kept = progress->GetProgress();
        const double independent = static_cast<double>(CountBelow(*surface->Cover(), ScratchSurface::ERASED_BELOW)) /
                                   (surface->Width() * surface->Height());
        ASSERT_EQ(kept, static_cast<float>(independent)) << "stroke " << stroke;
        ASSERT_EQ(progress->RecomputeNow(), kept) << "stroke " << stroke;
    }
    EXPECT_GT(progress->GetProgress(), 0.3f);
    EXPECT_LT(progress->GetProgress(), 1.0f);
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(reported.back(), progress->GetProgress());
    for (size_t i = 1; i < reported.size(); ++i) EXPECT_GT(reported[i], reported[i - 1]);  // only real changes are reported
}

TEST_F(ScratchTest, FastStrokeLeavesNoGaps) {
    struct Case {
        Vec2 scale;
        Vec2 from, to;
    };
    const Case cases[] = {
        {{1, 1}, {-10, 20}, {320, 140}},     // one frame's worth of a flick across the whole card
        {{0.25f, 0.25f}, {5, 150}, {295, 5}},  // a thin brush: many stamps
        {{2, 0.4f}, {0, 80}, {300, 90}},      // a flat ellipse along its short axis
        {{0.4f, 2}, {150, 0}, {160, 160}},
    };
    for (auto& c : cases) {
        surface->Reset();
        surface->SetBrushScale(c.scale);
        surface->EraseLine(c.from, c.to);
        const float core = surface->Brush().radius * std::min(c.scale.x, c.scale.y) * surface->Brush().hardness;
        int checked = 0;
        for (int y = 0; y < surface->Height(); ++y)
            for (int x = 0; x < surface->Width(); ++x) {
                const Vec2 centre{x + 0.5f, y + 0.5f};
                if (DistanceToSegment(centre, c.from, c.to) > core - 1.5f) continue;
                ++checked;
                ASSERT_EQ(surface->Cover()->AlphaAt(x, y), 0) << "gap at " << x << "," << y;
            }
        EXPECT_GT(checked, 200);
        EXPECT_EQ(surface->RecountErased(), surface->ErasedFraction());
    }
}

// A renderer uploads only the box a stroke reports: every changed pixel lies
// inside it, and the box stays near the stroke instead of the whole cover.
TEST_F(ScratchTest, AStrokeReportsABoxHoldingEveryPixelItChanged) {
    struct Case {
        Vec2 scale;
        Vec2 from, to;
    };
    const Case cases[] = {
        {{1, 1}, {150, 80}, {150, 80}},   // one stamp
        {{1, 1}, {40, 30}, {120, 60}},    // a short drag
        {{2, 0.4f}, {-20, 150}, {60, 170}},  // off the edge, a flat brush
    };
    for (auto& c : cases) {
        surface->Reset();
        surface->SetBrushScale(c.scale);
        const Pixels before = *surface->Cover();
        surface->EraseLine(c.from, c.to);
        const Pixels& after = *surface->Cover();
        const RectI box = after.ChangedSince(before.version);
        ASSERT_FALSE(box.Empty());
        int changed = 0;
        for (int y = 0; y < after.height; ++y)
            for (int x = 0; x < after.width; ++x) {
                if (after.At(x, y) == before.At(x, y)) continue;
                ++changed;
                ASSERT_TRUE(x >= box.x0 && x < box.x1 && y >= box.y0 && y < box.y1) << x << "," << y;
            }
        EXPECT_GT(changed, 100);
        const float reach = 2 * surface->Brush().radius * std::max(c.scale.x, c.scale.y) + 2;
        EXPECT_LE(box.x1 - box.x0, std::fabs(c.to.x - c.from.x) + reach);
        EXPECT_LE(box.y1 - box.y0, std::fabs(c.to.y - c.from.y) + reach);
    }
    surface->SetBrushScale({1, 1});
    surface->EraseLine({40, 30}, {120, 60});
    const uint64_t seen = surface->Cover()->version;
    surface->EraseLine({40, 30}, {120, 60});  // already erased: nothing changes, nothing reported
    EXPECT_TRUE(surface->Cover()->ChangedSince(seen).Empty());
}

TEST_F(ScratchTest, StampsAlongAPathGiveTheSamePixelsAsStampsMadeAlone) {
    // Consecutive stamps skip the core the previous one cleared; a twin
    // surface that forgets its last stamp before each one (its brush is
    // changed and changed back) visits every pixel not yet clear. Both must
    // agree exactly.
    Object* twinObject = canvas->AddChild("Twin");
    twinObject->rect.sizeDelta = {300, 160};
    auto* twin = twinObject->AddComponent<ScratchSurface>();
    Random random(7);
    Vec2 p{150, 80};
    for (int i = 0; i < 400; ++i) {
        // Mostly short steps, as a finger moves, with a jump now and then.
        const bool jump = random.RandInt(0, 20) == 0;
        p = jump ? Vec2{random.RandReal(-20, 320), random.RandReal(-20, 180)}
                 : p + Vec2{random.RandReal(-20, 20), random.RandReal(-20, 20)};
        if (i % 100 == 0) {
            const Vec2 scale{random.RandReal(0.3f, 1.5f), random.RandReal(0.3f, 1.5f)};
            surface->SetBrushScale(scale);
            twin->SetBrushScale(scale);
        }
        const Vec2 scale = twin->BrushScale();
        surface->EraseAt(p);
        twin->SetBrushScale(scale * 2);
        twin->SetBrushScale(scale);
        twin->EraseAt(p);
    }
    ASSERT_EQ(surface->Cover()->rgba, twin->Cover()->rgba);
    EXPECT_EQ(surface->ErasedPixels(), twin->ErasedPixels());
    EXPECT_EQ(progress->RecomputeNow(), surface->ErasedFraction());
}

TEST_F(ScratchTest, StampsThatSkipWorkLeaveTheCoverEachFootprintGives) {
    // A stamp leaves out what it cannot change (the core the last stamp
    // cleared, blocks of pixels already clear). The cover must still be what
    // the stamps' own footprints give, each measured alone on a fresh
    // surface: every pixel at the lowest alpha any stamp left there.
    Object* twinObject = canvas->AddChild("Twin");
    twinObject->rect.sizeDelta = {300, 160};
    auto* twin = twinObject->AddComponent<ScratchSurface>();
    const Vec2 scales[] = {{1.5f, 1.5f}, {0.3f, 0.3f}, {1.2f, 0.5f}, {1.0f, 1.0f}};
    constexpr int REACH = 50;  // past the largest brush used here
    std::vector<std::vector<uint8_t>> footprints;
    for (Vec2 s : scales) {
        twin->Reset();
        twin->SetBrushScale(s);
        twin->EraseAt({150.5f, 80.5f});
        std::vector<uint8_t> f;
        for (int dy = -REACH; dy <= REACH; ++dy)
            for (int dx = -REACH; dx <= REACH; ++dx) {
                const int x = 150 + dx, y = 80 + dy;
                f.push_back(x >= 0 && x < 300 && y >= 0 && y < 160 ? twin->Cover()->AlphaAt(x, y) : 255);
            }
        footprints.push_back(std::move(f));
    }

    std::vector<uint8_t> expected(300 * 160, 255);
    Random random(11);
    int cx = 150, cy = 80;
    for (int i = 0; i < 800; ++i) {
        const int which = i / 200;
        surface->SetBrushScale(scales[which]);
        // Short steps as a finger moves, a jump now and then, over and over
        // the same ground (so blocks clear) and past the edges; every fourth
        // run of 25 steps goes straight down, then straight left.
        if (i % 100 >= 75) {
            const int step = random.RandInt(1, 4);
            if (i % 100 < 88) {
                cy = cy > 190 ? -30 : cy + step;
            } else {
                cx = cx < -30 ? 330 : cx - step;
            }
        } else if (random.RandInt(0, 15) == 0) {
            cx = random.RandInt(-30, 330);
            cy = random.RandInt(-30, 190);
        } else {
            cx = std::clamp(cx + random.RandInt(-9, 10), -30, 330);
            cy = std::clamp(cy + random.RandInt(-9, 10), -30, 190);
        }
        surface->EraseAt({cx + 0.5f, cy + 0.5f});
        const auto& f = footprints[which];
        for (int dy = -REACH; dy <= REACH; ++dy)
            for (int dx = -REACH; dx <= REACH; ++dx) {
                const int x = cx + dx, y = cy + dy;
                if (x < 0 || x >= 300 || y < 0 || y >= 160) continue;
                uint8_t& a = expected[static_cast<size_t>(y) * 300 + x];
                a = std::min(a, f[static_cast<size_t>(dy + REACH) * (2 * REACH + 1) + (dx + REACH)]);
            }
        // Checked stamp by stamp: a later stamp would hide a slip by a level or two.
        for (int y = std::max(cy - REACH, 0); y <= std::min(cy + REACH, 159); ++y)
            for (int x = std::max(cx - REACH, 0); x <= std::min(cx + REACH, 299); ++x)
                ASSERT_EQ(surface->Cover()->AlphaAt(x, y), expected[static_cast<size_t>(y) * 300 + x])
                    << "stamp " << i << " at " << cx << "," << cy << ", pixel " << x << "," << y;
    }
    int64_t expectedErased = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 300; ++x) {
            const uint8_t want = expected[static_cast<size_t>(y) * 300 + x];
            ASSERT_EQ(surface->Cover()->AlphaAt(x, y), want) << "at " << x << "," << y;
            expectedErased += want < ScratchSurface::ERASED_BELOW;
        }
    EXPECT_EQ(surface->ErasedPixels(), expectedErased);
    EXPECT_GT(expectedErased, 300 * 160 / 3);
}

TEST_F(ScratchTest, SoftRimAndUntouchedOutside) {
    surface->EraseAt({150, 80});
    const auto& cover = *surface->Cover();
    const float r = surface->Brush().radius;
    EXPECT_EQ(cover.AlphaAt(150, 80), 0);
    const uint8_t rim = cover.AlphaAt(150 + static_cast<int>(r * 0.92f), 80);
    EXPECT_GT(rim, 0);      // the edge fades instead of cutting hard
    EXPECT_LT(rim, 255);
    EXPECT_EQ(cover.AlphaAt(150 + static_cast<int>(r) + 2, 80), 255);
}

TEST_F(ScratchTest, RepeatedEraseChangesNothingAndReportsNothing) {
    int reports = 0;
    progress->onProgress.Subscribe(nullptr, [&](float) { ++reports; });
    surface->EraseLine({20, 20}, {200, 100});
    const uint64_t version = surface->Cover()->version;
    const float fraction = progress->GetProgress();
    EXPECT_EQ(reports, 1);
    surface->EraseLine({20, 20}, {200, 100});
    EXPECT_EQ(reports, 1);
    EXPECT_EQ(surface->Cover()->version, version);  // no re-upload for nothing
    EXPECT_EQ(progress->GetProgress(), fraction);
}

TEST_F(ScratchTest, EverythingErasedIsExactlyOne) {
    surface->SetBrushScale({4, 4});
    for (float y = 0; y <= 160; y += 40) surface->EraseLine({-50, y}, {350, y});
    EXPECT_EQ(progress->GetProgress(), 1.0f);
    EXPECT_EQ(progress->RecomputeNow(), 1.0f);
}

TEST_F(ScratchTest, TransparentPartsOfASpriteCoverCountNeitherWay) {
    // A cover sprite with a clear border: a fresh card still reads 0, and
    // erasing every opaque pixel reads exactly 1.
    auto picture = std::make_shared<Pixels>(30, 16, Pixels::Pack(200, 40, 40, 255));
    for (int x = 0; x < 30; ++x) picture->At(x, 0) = picture->At(x, 15) = 0;
    Sprite sprite;
    sprite.name = "Test/CoverWithBorder";
    sprite.pixels = picture;
    Assets::Get().Add(sprite);
    surface->coverSprite = "Test/CoverWithBorder";
    surface->coverSize = {30, 16};
    surface->Reset();
    EXPECT_EQ(progress->GetProgress(), 0.0f);
    EXPECT_EQ(progress->RecomputeNow(), 0.0f);
    EXPECT_LT(surface->CoveredPixels(), 30 * 16);
    surface->SetBrushScale({2, 2});
    surface->EraseLine({0, 8}, {30, 8});
    EXPECT_EQ(progress->GetProgress(), 1.0f);
    EXPECT_EQ(progress->RecomputeNow(), 1.0f);
    Assets::Get().Clear();
}

TEST_F(ScratchTest, ResetGivesAFreshCoverAndReportsZero) {
    surface->EraseLine({0, 0}, {300, 160});
    ASSERT_GT(progress->GetProgress(), 0.0f);
    std::vector<float> reported;
    progress->onProgress.Subscribe(nullptr, [&](float f) { reported.push_back(f); });
    const uint64_t version = surface->Cover()->version;
    surface->Reset();
    EXPECT_EQ(progress->GetProgress(), 0.0f);
    EXPECT_EQ(CountBelow(*surface->Cover(), 255), 0);
    EXPECT_GT(surface->Cover()->version, version);
    EXPECT_EQ(reported, (std::vector<float>{0}));
}

TEST_F(ScratchTest, CanvasPointsMapOntoCoverPixels) {
    card->rect.localScale = {2, 2};  // the card drawn at twice its size
    const Vec2 p = surface->CanvasToSurface({100 + 2 * 150, 200 + 2 * 40});
    EXPECT_NEAR(p.x, 150, 1e-3);
    EXPECT_NEAR(p.y, 40, 1e-3);
    const Vec2 back = surface->SurfaceToCanvas(p);
    EXPECT_NEAR(back.x, 400, 1e-3);
    EXPECT_NEAR(back.y, 280, 1e-3);
}

TEST_F(ScratchTest, PlayerDragsEraseOnlyWhileInputIsEnabled) {
    InputSystem input(scene);
    auto drag = [&](Vec2 a, Vec2 b) {
        input.Dispatch(PointerEvent::Down(a));
        for (int i = 1; i <= 4; ++i) input.Dispatch(PointerEvent::Move(Lerp(a, b, i / 4.0f)));
        input.Dispatch(PointerEvent::Up(b));
    };
    // Canvas (120, 240) .. (380, 320) lies on the card at (20, 40) .. (280, 120).
    manager->SetInputEnabled(false);
    drag({120, 240}, {380, 320});
    EXPECT_EQ(progress->GetProgress(), 0.0f);

    manager->SetInputEnabled(true);
    surface->SetInputEnabled(false);
    drag({120, 240}, {380, 320});
    EXPECT_EQ(progress->GetProgress(), 0.0f);

    surface->SetInputEnabled(true);
    drag({120, 240}, {380, 320});
    EXPECT_GT(progress->GetProgress(), 0.0f);
    EXPECT_EQ(progress->RecomputeNow(), progress->GetProgress());
    // Erased along the path: the middle of the drag, in cover pixels.
    EXPECT_EQ(surface->Cover()->AlphaAt(150, 80), 0);
    EXPECT_EQ(surface->Cover()->AlphaAt(20, 40), 0);  // the press itself erases
    EXPECT_EQ(surface->Cover()->AlphaAt(150, 5), 255);
}

TEST_F(ScratchTest, ADragFromOffTheCoverErasesFromWhereItEnters) {
    InputSystem input(scene);
    // The card spans canvas (100, 200) .. (400, 360). The press lies below and
    // left of it; the pointer comes in through the left edge at cover y 50.
    input.Dispatch(PointerEvent::Down({40, 380}));
    input.Dispatch(PointerEvent::Move({90, 250}));
    EXPECT_EQ(progress->GetProgress(), 0.0f);
    input.Dispatch(PointerEvent::Move({220, 250}));
    input.Dispatch(PointerEvent::Move({300, 250}));
    input.Dispatch(PointerEvent::Up({300, 250}));

    EXPECT_EQ(surface->Cover()->AlphaAt(1, 50), 0) << "erased from the edge it crossed";
    EXPECT_EQ(surface->Cover()->AlphaAt(120, 50), 0);
    EXPECT_EQ(surface->Cover()->AlphaAt(200, 50), 0) << "and on along the drag";
    EXPECT_EQ(surface->Cover()->AlphaAt(5, 110), 255) << "not along a line from the press";
    EXPECT_EQ(surface->Cover()->AlphaAt(280, 50), 255) << "nothing past the release";
    EXPECT_EQ(progress->RecomputeNow(), progress->GetProgress());
}

TEST_F(ScratchTest, EachCloneGetsAFreshCoverOfItsOwn) {
    surface->EraseLine({0, 80}, {300, 80});
    const float originalFraction = progress->GetProgress();
    ASSERT_GT(originalFraction, 0.0f);

    Object* clone = card->Clone();
    auto* cloneManager = clone->GetComponent<ScratchManager>();
    auto* cloneSurface = clone->GetComponent<ScratchSurface>();
    auto* cloneProgress = clone->GetComponent<EraseProgress>();
    ASSERT_NE(cloneSurface, nullptr);
    EXPECT_EQ(cloneManager->Card(), cloneSurface);  // bound to its own pieces, not the template's
    EXPECT_EQ(cloneManager->Progress(), cloneProgress);
    EXPECT_EQ(cloneProgress->Surface(), cloneSurface);
    EXPECT_NE(cloneSurface->Cover(), surface->Cover());
    EXPECT_EQ(clone->GetComponent<Image>()->pixels, cloneSurface->Cover());
    EXPECT_EQ(cloneProgress->GetProgress(), 0.0f);
    EXPECT_EQ(CountBelow(*cloneSurface->Cover(), 255), 0);

    cloneSurface->EraseAt({10, 10});
    EXPECT_GT(cloneProgress->GetProgress(), 0.0f);
    EXPECT_EQ(progress->GetProgress(), originalFraction);  // the original is untouched

    card->Destroy();
    scene.Step(1.0 / 60);
    cloneSurface->EraseAt({200, 100});  // the clone lives on without the template
    EXPECT_EQ(cloneProgress->RecomputeNow(), cloneProgress->GetProgress());
}

TEST_F(ScratchTest, ReportListsEverySurfaceWithItsRecount) {
    surface->EraseLine({0, 0}, {300, 160});
    Object* hidden = canvas->AddChild("Prize");
    hidden->rect.sizeDelta = {50, 50};
    hidden->AddComponent<ScratchSurface>();
    hidden->SetActive(false);
    const auto reports = ReportScratchSurfaces(scene.Root());
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].path, "Root/Canvas/ScratchCard");
    EXPECT_GT(reports[0].fraction, 0.0f);
    EXPECT_EQ(reports[0].fraction, reports[0].recount);
    EXPECT_EQ(reports[0].covered, 300 * 160);
    EXPECT_EQ(reports[1].fraction, 0.0f);
    const std::string text = FormatScratchReport(reports);
    EXPECT_NE(text.find("scratch: Root/Canvas/Prize fraction=0.000000 recount=0.000000 erased=0 covered=2500\n"),
              std::string::npos)
        << text;
}
