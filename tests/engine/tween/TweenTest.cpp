/*
 * Tests easing curves on their own, then tweens that animate objects in a Scene as its manual
 * clock is advanced in frames of 1/60 s. A tween is started by a static call and configured
 * through chained setters, and it changes its target only while the scene steps or when it is
 * cancelled with completion. The tests compare end values exactly and midway values with a
 * tolerance, and count callbacks to show that completion is reported once.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"

namespace {
constexpr double FRAME = 1.0 / 60;

// Gives each test a fresh scene with a box under a canvas. Tests that leave the box's position
// alone rely on it starting at (0, 0).
struct TweenTest : testing::Test {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    Object* box = nullptr;

    void SetUp() override {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        box = canvas->AddChild("Box");
    }
};
}  // namespace

TEST(EaseTest, EveryCurveMeetsBothEndsExactly) {
    // Walks the enum by number, so it covers the curves from 0 up to Flashing. A curve declared
    // after Flashing would not be tested until this bound is changed.
    for (int i = 0; i <= static_cast<int>(Ease::Flashing); ++i) {
        const auto ease = static_cast<Ease>(i);
        SCOPED_TRACE(std::string(EaseName(ease)));
        EXPECT_EQ(Evaluate(ease, 0), 0.0f);
        EXPECT_EQ(Evaluate(ease, 1), 1.0f);
        EXPECT_EQ(Evaluate(ease, -2), 0.0f);  // clamped
        EXPECT_EQ(Evaluate(ease, 3), 1.0f);
        EXPECT_EQ(EaseFromName(EaseName(ease)), ease);
    }
}

TEST(EaseTest, ShapesAndNames) {
    EXPECT_FLOAT_EQ(Evaluate(Ease::Linear, 0.25f), 0.25f);
    EXPECT_GT(Evaluate(Ease::EaseOut, 0.5f), 0.5f);   // ahead of linear at half time
    EXPECT_LT(Evaluate(Ease::EaseIn, 0.5f), 0.5f);
    EXPECT_FLOAT_EQ(Evaluate(Ease::EaseInOut, 0.5f), 0.5f);
    // Flashing is a strong ease-out: well ahead of a quadratic ease-out early on,
    // and never past its target.
    EXPECT_GT(Evaluate(Ease::Flashing, 0.2f), Evaluate(Ease::OutCubic, 0.2f));
    float prev = 0;
    // Comparing each of the 100 samples with the one before shows that the curve never turns back
    // between them, which checking the ends alone would not.
    for (int i = 1; i <= 100; ++i) {
        const float v = Evaluate(Ease::Flashing, i / 100.0f);
        EXPECT_GE(v, prev);
        EXPECT_LE(v, 1.0f);
        prev = v;
    }
    EXPECT_GT(Evaluate(Ease::OutBack, 0.7f), 1.0f);  // overshoots in between
    EXPECT_EQ(EaseFromName("easeInOut"), Ease::InOutQuad);
    EXPECT_EQ(EaseFromName("FLASHING"), Ease::Flashing);
    EXPECT_FALSE(EaseFromName("wobbly").has_value());
}

TEST_F(TweenTest, MoveLocalLandsExactlyOnTargetAndCallsBackOnce) {
    box->rect.anchoredPosition = {10, 20};
    int completions = 0;
    Vec2 seenAtCompletion;
    Tween::MoveLocal(*box, {110, -80}, 0.5f).OnComplete([&] {
        ++completions;
        seenAtCompletion = box->rect.anchoredPosition;
    });
    // Half of the 0.5 s: x is 10 + 100 * 0.5 = 60 and y is 20 - 100 * 0.5 = -30.
    scene.Advance(0.25, FRAME);
    EXPECT_NEAR(box->rect.anchoredPosition.x, 60, 0.5);  // linear by default
    EXPECT_NEAR(box->rect.anchoredPosition.y, -30, 0.5);
    EXPECT_EQ(completions, 0);
    scene.Advance(0.25, FRAME);
    EXPECT_EQ(box->rect.anchoredPosition, (Vec2{110, -80}));
    EXPECT_EQ(seenAtCompletion, (Vec2{110, -80}));  // the end value is set before the callback
    scene.Advance(1.0, FRAME);
    EXPECT_EQ(completions, 1);
    EXPECT_FALSE(Tween::IsTweening(*box));
}

TEST_F(TweenTest, EndValuesAreExactForEveryPropertyAndCurve) {
    auto* group = box->AddComponent<FadeGroup>();
    Object* other = canvas->AddChild("Other");
    auto* image = other->AddComponent<Image>();
    float value = -1;
    // OutBack and OutElastic swing past their target on the way, and float interpolation can round
    // at the end, so the exact comparisons below need the final step to land on the target itself.
    for (Ease ease : {Ease::Linear, Ease::EaseOut, Ease::EaseInOut, Ease::Flashing, Ease::OutBack, Ease::OutElastic}) {
        SCOPED_TRACE(std::string(EaseName(ease)));
        Tween::Scale(*box, 0.0f, 0.3f).SetEase(ease);
        Tween::Rotate(*box, -45, 0.3f).SetEase(ease);
        Tween::MoveLocalY(*other, 333.3f, 0.3f).SetEase(ease);
        Tween::Fade(*box, 0.25f, 0.3f).SetEase(ease);
        Tween::Fade(*other, 0.5f, 0.3f).SetEase(ease);
        Tween::Value(scene, 7, 42, 0.3f, [&](float v) { value = v; }).SetEase(ease);
        scene.Advance(0.3, FRAME);
        EXPECT_EQ(box->rect.localScale, (Vec2{0, 0}));
        EXPECT_EQ(box->rect.rotation, -45);
        EXPECT_EQ(other->rect.anchoredPosition.y, 333.3f);
        EXPECT_EQ(group->alpha, 0.25f);         // the group, when there is one
        EXPECT_EQ(image->color.a, 0.5f);        // else the graphic's colour
        EXPECT_EQ(value, 42);
        // Put back so that the next curve has a distance to cover. Otherwise scale and alpha would
        // already hold their end values and the checks would pass without any movement.
        box->rect.localScale = {1, 1};
        group->alpha = 1;
        image->color.a = 1;
    }
}

TEST_F(TweenTest, WorldMoveGoesThroughTheParentsPlacement) {
    Object* panel = canvas->AddChild("Panel");
    panel->rect.anchoredPosition = {200, 100};
    panel->rect.localScale = {2, 2};
    Object* child = panel->AddChild("Child");
    // The target is in world space. Under a parent scaled by 2, one local unit covers two world
    // units, and the parent is also offset, so writing (100, 300) straight into the child's
    // anchored position would land elsewhere.
    Tween::Move(*child, {100, 300}, 0.2f);
    scene.Advance(0.2, FRAME);
    const Vec2 world = RectMath::WorldPosition(*child);
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 300, 1e-3);
}

TEST_F(TweenTest, DelayHoldsTheStartAndStartValueIsReadAfterIt) {
    box->rect.anchoredPosition = {0, 0};
    Tween::MoveLocalX(*box, 100, 0.5f).SetDelay(0.5f);
    scene.Advance(0.25, FRAME);
    box->rect.anchoredPosition.x = 50;  // moved by someone else while the tween waits
    scene.Advance(0.25, FRAME);
    EXPECT_NEAR(box->rect.anchoredPosition.x, 50, 1.0);
    // 0.75 s in all, which is 0.25 s past the delay and half of the duration: 50 + (100 - 50) *
    // 0.5 = 75. A start value read when the tween was created would give 50 here.
    scene.Advance(0.25, FRAME);
    EXPECT_NEAR(box->rect.anchoredPosition.x, 75, 1.0);  // from 50, not from 0
    scene.Advance(0.25, FRAME);
    EXPECT_EQ(box->rect.anchoredPosition.x, 100);
}

TEST_F(TweenTest, CancelByTargetStopsWithoutCallbackOrCompletesOnRequest) {
    int calls = 0;
    Tween::MoveLocalX(*box, 100, 1).OnComplete([&] { ++calls; });
    Tween::Scale(*box, 3.0f, 1).OnComplete([&] { ++calls; });
    Object* bystander = canvas->AddChild("Bystander");
    Tween keep = Tween::MoveLocalX(*bystander, 10, 1);
    scene.Advance(0.5, FRAME);
    const float x = box->rect.anchoredPosition.x;
    // The result counts the tweens that were ended: the move and the scale of the box, but not the
    // bystander's.
    EXPECT_EQ(Tween::Cancel(*box), 2);
    scene.Advance(1, FRAME);
    EXPECT_EQ(box->rect.anchoredPosition.x, x);
    EXPECT_EQ(calls, 0);
    EXPECT_FALSE(keep.IsAlive());  // it ran to its end untouched
    EXPECT_EQ(bystander->rect.anchoredPosition.x, 10);

    Tween::MoveLocalX(*box, -5, 1).OnComplete([&] { ++calls; });
    // With true, the end value is written and the callback runs inside this call; the scene is not
    // stepped in between.
    EXPECT_EQ(Tween::Cancel(*box, true), 1);
    EXPECT_EQ(box->rect.anchoredPosition.x, -5);
    EXPECT_EQ(calls, 1);
}

TEST_F(TweenTest, CancelByIdLeavesTheOtherTweensOfTheTarget) {
    Tween move = Tween::MoveLocalX(*box, 100, 0.5f);
    Tween scale = Tween::Scale(*box, 2.0f, 0.5f);
    EXPECT_TRUE(move.Cancel());
    EXPECT_FALSE(move.Cancel());  // already gone
    move.SetEase(Ease::OutQuad);  // setters on a dead handle do nothing
    // The move was cancelled before any step, so x is still 0 afterwards, while the scale runs its
    // full 0.5 s.
    scene.Advance(0.5, FRAME);
    EXPECT_EQ(box->rect.anchoredPosition.x, 0);
    EXPECT_EQ(box->rect.localScale, (Vec2{2, 2}));
    EXPECT_FALSE(scale.IsAlive());
}

TEST_F(TweenTest, ChainedFromCompletionStartsWhereThePreviousEnded) {
    // Grow, then shrink: the second tween is started by the first one's callback.
    box->rect.localScale = {0, 0};
    std::vector<float> ends;
    Tween::Scale(*box, 1.0f, 0.3f).OnComplete([&] {
        ends.push_back(box->rect.localScale.x);
        Tween::Scale(*box, 0.0f, 0.2f).OnComplete([&] { ends.push_back(box->rect.localScale.x); });
    });
    scene.Advance(0.3, FRAME);
    EXPECT_EQ(ends, (std::vector<float>{1}));
    // One frame is a twelfth of the 0.2 s shrink, so a linear tween from 1 stands near 0.917. A
    // value at or below 0.8 would mean that it started from somewhere else or skipped ahead.
    scene.Step(FRAME);
    EXPECT_LT(box->rect.localScale.x, 1.0f);  // the chained tween began from 1
    EXPECT_GT(box->rect.localScale.x, 0.8f);
    scene.Advance(0.2, FRAME);
    EXPECT_EQ(ends, (std::vector<float>{1, 0}));
}

TEST_F(TweenTest, SnappingRoundsEveryStep) {
    std::vector<float> seen;
    // The callback ignores its argument and reads the object instead, so it records what was
    // really written in each step. The target -100.4 is itself rounded, which is why the tween
    // ends on -100.
    Tween::MoveLocalY(*box, -100.4f, 1).SetEase(Ease::Flashing).SetSnapping(true).OnUpdate([&](float) {
        seen.push_back(box->rect.anchoredPosition.y);
    });
    scene.Advance(1, FRAME);
    ASSERT_FALSE(seen.empty());
    for (float y : seen) EXPECT_EQ(y, std::round(y));
    EXPECT_EQ(box->rect.anchoredPosition.y, -100);
}

TEST_F(TweenTest, LoopsRestartPingPongAndForever) {
    int done = 0;
    Tween::MoveLocalX(*box, 10, 0.1f).SetLoops(3).OnComplete([&] { ++done; });
    // Two passes of 0.1 s are over and the third is at 0.05 s. Each pass restarts from 0, so x is
    // near 5, and completion waits for the last pass.
    scene.Advance(0.25, FRAME);
    EXPECT_EQ(done, 0);
    EXPECT_NEAR(box->rect.anchoredPosition.x, 5, 1.0);  // halfway through the third pass
    scene.Advance(0.05, FRAME);
    EXPECT_EQ(done, 1);
    EXPECT_EQ(box->rect.anchoredPosition.x, 10);

    Object* yoyo = canvas->AddChild("Yoyo");
    Tween::MoveLocalX(*yoyo, 10, 0.1f).SetLoops(2, TweenLoop::PingPong).OnComplete([&] { ++done; });
    // The first pass takes x from 0 to 10, and half of the second brings it back to 5.
    scene.Advance(0.15, FRAME);
    EXPECT_NEAR(yoyo->rect.anchoredPosition.x, 5, 1.0);  // on its way back
    scene.Advance(0.05, FRAME);
    EXPECT_EQ(yoyo->rect.anchoredPosition.x, 0);          // two passes end where they began
    EXPECT_EQ(done, 2);

    Object* spinner = canvas->AddChild("Spinner");
    Tween forever = Tween::Rotate(*spinner, 360, 0.5f).SetLoops(-1);
    scene.Advance(10, FRAME);
    EXPECT_TRUE(forever.IsAlive());
}

TEST_F(TweenTest, DestroyedTargetTakesItsTweensAlong) {
    int calls = 0;
    Tween t = Tween::MoveLocalX(*box, 100, 1).OnComplete([&] { ++calls; });
    scene.Advance(0.2, FRAME);
    box->Destroy();
    scene.Advance(2, FRAME);  // the object is freed; the tween must not touch it
    EXPECT_FALSE(t.IsAlive());
    EXPECT_EQ(calls, 0);
}

TEST_F(TweenTest, ZeroDurationAppliesInTheNextStep) {
    int calls = 0;
    Tween::MoveLocal(*box, {5, 6}, 0).OnComplete([&] { ++calls; });
    // Even with no duration nothing is written by the starting call, which leaves time to attach
    // OnComplete before the value and the callback arrive together in the next step.
    EXPECT_EQ(box->rect.anchoredPosition, (Vec2{0, 0}));
    scene.Step(FRAME);
    EXPECT_EQ(box->rect.anchoredPosition, (Vec2{5, 6}));
    EXPECT_EQ(calls, 1);
}
