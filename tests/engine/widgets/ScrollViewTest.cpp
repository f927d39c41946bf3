#include "engine/widgets/ScrollView.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
// A 400 x 400 view at (100,100) over a 400 x 1200 column, top edges aligned.
struct ScrollTest : UiTest {
    ScrollView* view = nullptr;
    Object* content = nullptr;
    ScrollTest() {
        Object* o = Box(canvas, "Scroll", 100, 100, 400, 400);
        o->AddComponent<Image>();
        view = o->AddComponent<ScrollView>();
        Object* viewport = Box(o, "Viewport", 0, 0, 400, 400);
        viewport->AddComponent<RectMask>();
        content = viewport->AddChild("Content");
        content->rect.anchorMin = {0, 0};
        content->rect.anchorMax = {1, 0};
        content->rect.pivot = {0.5f, 0};
        content->rect.sizeDelta = {0, 1200};
    }
    float Y() const { return view->ContentPosition().y; }
};
}  // namespace

TEST_F(ScrollTest, DragMovesTheContentAndAFlingDeceleratesToRest) {
    ui.Drag({300, 450}, {300, 250}, 10);  // 200 up over 10 frames
    // 180 by the finger (the threshold distance is not a jump), then the release frame's fling.
    EXPECT_LT(Y(), -180);
    EXPECT_GT(Y(), -200);
    const float v0 = view->Velocity().y;
    EXPECT_LT(v0, -800);                   // flung upwards at about 20 units a frame

    scene.Advance(1.0);
    const float v1 = view->Velocity().y;
    EXPECT_NEAR(v1 / v0, 0.135f, 0.01f);   // what one second of deceleration keeps
    EXPECT_LT(Y(), -400);
    scene.Advance(5.0);
    EXPECT_EQ(view->Velocity(), (Vec2{0, 0}));
    EXPECT_GE(Y(), -800 - 0.5f);           // came to rest inside the bounds
    EXPECT_EQ(view->OutOfBounds(), (Vec2{0, 0}));
}

TEST_F(ScrollTest, ElasticEdgesStretchThenSpringBackAndClampedOnesHold) {
    ui.Press({300, 150});
    for (int i = 1; i <= 10; ++i) ui.Move({300, 150 + 30.0f * i});  // pull 300 down past the top
    const float pulled = Y();
    EXPECT_GT(pulled, 0);
    EXPECT_LT(pulled, 200);  // the rubber band gives less than the finger
    ui.Release({300, 450});
    scene.Advance(1.0);
    EXPECT_NEAR(Y(), 0, 0.5f);

    view->movement = ScrollView::Movement::Clamped;
    ui.Drag({300, 150}, {300, 450}, 10);
    EXPECT_FLOAT_EQ(Y(), 0);
    ui.Drag({300, 450}, {300, 50}, 4);
    scene.Advance(3.0);
    EXPECT_GE(Y(), -800);
    EXPECT_FLOAT_EQ(view->NormalizedPosition().y, Y() / -800);
}

TEST_F(ScrollTest, PositionsCanBeSetDirectlyAndNormalised) {
    int changes = 0;
    view->onValueChanged.Subscribe(&changes, [&](Vec2) { ++changes; });
    view->SetNormalizedPosition({0, 1});
    EXPECT_FLOAT_EQ(Y(), -800);
    EXPECT_EQ(changes, 1);
    view->SetNormalizedPosition({0, 0.25f});
    EXPECT_FLOAT_EQ(Y(), -200);
    view->movement = ScrollView::Movement::Clamped;
    view->SetContentPosition({0, 500});
    EXPECT_FLOAT_EQ(Y(), 0);

    // Content shorter than the view rests at its pivot's edge.
    content->rect.sizeDelta.y = 100;
    view->movement = ScrollView::Movement::Elastic;
    view->SetContentPosition({0, 120});
    EXPECT_EQ(view->OutOfBounds(), (Vec2{0, -120}));
    scene.Advance(1.0);
    EXPECT_NEAR(Y(), 0, 0.5f);
}

TEST_F(ScrollTest, ButtonRowsInsideScrollWhenDraggedAndClickWhenTapped) {
    int clicks = 0;
    Object* row = Box(content, "Row", 0, 0, 400, 100);
    row->AddComponent<Image>();
    row->AddComponent<Button>()->onClick.Subscribe(&clicks, [&] { ++clicks; });
    ui.Drag({300, 180}, {300, 100}, 8);
    EXPECT_LT(Y(), -50);
    EXPECT_EQ(clicks, 0);
    scene.Advance(3.0);
    view->SetContentPosition({0, 0});
    ui.Tap({300, 150});
    EXPECT_EQ(clicks, 1);
}

TEST_F(ScrollTest, APressStopsAFlingAndTheWheelScrolls) {
    ui.Drag({300, 450}, {300, 250}, 10);
    ASSERT_NE(view->Velocity().y, 0);
    ui.Press({300, 300});
    EXPECT_EQ(view->Velocity(), (Vec2{0, 0}));
    ui.Release({300, 300});

    view->movement = ScrollView::Movement::Clamped;
    view->SetContentPosition({0, -400});
    input.Dispatch({PointerEvent::Type::Scroll, 0, {300, 300}, PointerKind::Mouse, {0, 2}});
    EXPECT_FLOAT_EQ(Y(), -400 + 2 * view->scrollSensitivity);
    input.Dispatch({PointerEvent::Type::Scroll, 0, {300, 300}, PointerKind::Mouse, {0, 100}});
    EXPECT_FLOAT_EQ(Y(), 0);
}

// Only the finger flings: content moved by code, or a view that moves under
// a still finger (a screen sliding in), must not turn into a fling that
// carries the list to its end.
TEST_F(ScrollTest, MovesThatAreNotTheFingersGiveNoFling) {
    // Snapped by code in the middle of a drag: the drag goes on from there.
    ui.Press({300, 450});
    for (int i = 1; i <= 4; ++i) ui.Move({300, 450 - 10.0f * i});
    view->SetContentPosition({0, -400});
    ui.Move({300, 405});
    scene.Advance(1.0);
    ui.Release({300, 405});
    scene.Advance(3.0);
    EXPECT_NEAR(Y(), -405, 1) << "a snap during a drag is kept, not undone by the next move";

    // Moved directly while a slow fling runs: the fling ends there.
    ui.Drag({300, 450}, {300, 350}, 10);
    ASSERT_NE(view->Velocity().y, 0);
    content->rect.anchoredPosition = {0, -100};
    scene.Advance(3.0);
    EXPECT_FLOAT_EQ(Y(), -100);

    // A finger that drags 40 and then holds still while the view slides up 300 over ten frames.
    view->SetContentPosition({0, -400});
    ui.Press({300, 300});
    for (int i = 1; i <= 4; ++i) ui.Move({300, 300 - 10.0f * i});
    const float held = Y();
    for (int i = 1; i <= 10; ++i) {
        view->Owner()->rect.anchoredPosition.y = 100 - 30.0f * i;
        ui.Move({300, 260});
    }
    scene.Advance(1.0);   // held still a while: the finger's own fling has died away
    ui.Release({300, 260});
    scene.Advance(3.0);
    EXPECT_NEAR(Y(), held, 2) << "the finger did not move while the view slid";
    EXPECT_EQ(view->Velocity(), (Vec2{0, 0}));
}

// A spring-back that the layout cuts short (the content grows back while it
// springs, as a screen's layout fills in) leaves the content where it is.
TEST_F(ScrollTest, ASpringBackCutShortByTheLayoutGivesNoFling) {
    view->SetContentPosition({0, -800});
    content->rect.sizeDelta.y = 500;   // now past its bottom edge: it springs back down
    scene.Advance(3.0 / 60);
    ASSERT_GT(Y(), -800);
    content->rect.sizeDelta.y = 1200;  // in bounds again, part way
    const float cut = Y();
    scene.Advance(3.0);
    EXPECT_NEAR(Y(), cut, 1.0f);
    EXPECT_EQ(view->Velocity(), (Vec2{0, 0}));
}

