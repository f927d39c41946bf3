/*
 * Checks how anchors, pivot, size delta, scale and rotation combine into world rectangles, and how
 * world points map back to local ones. The fixture hangs a stretched panel under a 1080 x 1920
 * canvas, and the tests add children to it, so expected numbers start from the panel's corner at
 * (40,40). Y grows downwards throughout. The last test builds its own scene and steps it, because
 * ShrinkToFit rescales its panel as the scene advances.
 */
#include "engine/widgets/RectMath.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/ShrinkToFit.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
struct RectMathTest : UiTest {
    Object* panel = nullptr;
    RectMathTest() {
        // Stretched with a 40-unit margin: (40,40) to (1040,1880).
        panel = canvas->AddChild("Panel");
        panel->rect.anchorMin = {0, 0};
        panel->rect.anchorMax = {1, 1};
        // On stretched anchors sizeDelta is added to the anchor span, so -80 gives 1080 - 80 =
        // 1000 by 1920 - 80 = 1840.
        panel->rect.sizeDelta = {-80, -80};
    }
};
}  // namespace

TEST_F(RectMathTest, StretchedAnchorsFollowTheParentAndPivotPlacesTheRect) {
    EXPECT_EQ(RectMath::WorldRect(*panel), (Rect{40, 40, 1000, 1840}));

    Object* badge = panel->AddChild("Badge");  // hangs from the top-right corner
    badge->rect.anchorMin = badge->rect.anchorMax = {1, 0};
    badge->rect.pivot = {1, 0};
    // The anchor is the panel's top-right corner at (1040,40), which puts the pivot at (1030,60).
    // The pivot is the badge's own top-right corner, so its left edge is 1030 - 200 = 830.
    badge->rect.anchoredPosition = {-10, 20};
    badge->rect.sizeDelta = {200, 100};
    EXPECT_EQ(RectMath::WorldRect(*badge), (Rect{830, 60, 200, 100}));

    Object* bar = panel->AddChild("Bar");  // across the bottom half, 10 units in from each side
    bar->rect.anchorMin = {0, 0.5f};
    bar->rect.anchorMax = {1, 1};
    bar->rect.sizeDelta = {-20, 0};
    EXPECT_EQ(RectMath::Size(*bar), (Vec2{980, 920}));
    EXPECT_EQ(RectMath::WorldRect(*bar), (Rect{50, 960, 980, 920}));
}

TEST_F(RectMathTest, ScaleAndRotationApplyAboutThePivotThroughTheChain) {
    Object* card = UiTest::Box(panel, "Card", 100, 100, 400, 200);  // pivot top-left at (140,140)
    card->rect.localScale = {2, 2};
    Object* icon = UiTest::Box(card, "Icon", 10, 20, 50, 50);
    // The parent's scale acts on the icon's offset as well as its size: 140 + 2 * 10 = 160, 140 +
    // 2 * 20 = 180, and 50 becomes 100.
    EXPECT_EQ(RectMath::WorldRect(*icon), (Rect{160, 180, 100, 100}));
    ExpectNear(RectMath::WorldScale(*icon), {2, 2});

    card->rect.rotation = 90;  // clockwise: local +x points down the screen
    // A quarter turn sends an offset (x, y) from the card's pivot to (-y, x). The icon's scaled
    // top-left offset (20,40) becomes (-40,20).
    const auto corners = RectMath::WorldCorners(*icon);
    ExpectNear(corners[0], {140 - 40, 140 + 20});   // top-left of the icon
    ExpectNear(corners[1], {140 - 40, 140 + 120});  // its top-right went down
    ExpectNear(corners[3], {140 - 140, 140 + 20});  // its bottom-left went left
    EXPECT_FLOAT_EQ(RectMath::WorldRotation(*icon), 90);

    const Vec2 local{12.5f, -7};
    ExpectNear(RectMath::WorldToLocal(*icon, RectMath::LocalToWorld(*icon, local)), local);
    // After the turn the icon covers x from 0 to 100 and y from 160 to 260.
    EXPECT_TRUE(RectMath::ContainsWorldPoint(*icon, {50, 200}));
    EXPECT_FALSE(RectMath::ContainsWorldPoint(*icon, {150, 200}));  // inside the unrotated bounds only
}

TEST_F(RectMathTest, SetWorldPositionLandsThePivotUnderATransformedParent) {
    Object* card = UiTest::Box(panel, "Card", 300, 500, 400, 200);
    // Unequal scale, rotation and off-corner anchors together mean the setter has to undo the
    // parent's whole transform and then subtract the anchor point. The looser tolerance allows for
    // the rounding this adds.
    card->rect.localScale = {0.5f, 1.5f};
    card->rect.rotation = 30;
    Object* coin = card->AddChild("Coin");
    coin->rect.anchorMin = {0.2f, 0.7f};
    coin->rect.anchorMax = {0.2f, 0.7f};
    RectMath::SetWorldPosition(*coin, {600, 900});
    ExpectNear(RectMath::WorldPosition(*coin), {600, 900}, 1e-2f);
}

TEST_F(RectMathTest, ZeroScaleHitsNothingAndStaysFinite) {
    Object* card = UiTest::Box(panel, "Card", 0, 0, 100, 100);
    card->rect.localScale = {0, 1};  // mid-tween from nothing
    // The point is the card's own pivot, yet it must miss: a zero scale has no inverse, so no
    // local point can be recovered from it.
    EXPECT_FALSE(RectMath::ContainsWorldPoint(*card, {40, 40}));
    const Vec2 p = RectMath::WorldToLocal(*card, {40, 40});
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    RectMath::SetWorldPosition(*UiTest::Box(card, "Inner", 0, 0, 10, 10), {5, 5});  // ignored, no NaN written
    EXPECT_TRUE(std::isfinite(card->Child(0)->rect.anchoredPosition.x));
}

TEST_F(RectMathTest, TheCanvasIsTheLogicalScreenWhateverItsRect) {
    // The canvas's own position and scale must not reach its children, so the panel's rectangle is
    // the same as with an untouched canvas.
    canvas->rect.anchoredPosition = {500, 500};
    canvas->rect.localScale = {3, 3};
    EXPECT_EQ(RectMath::WorldRect(*canvas), (Rect{0, 0, 1080, 1920}));
    EXPECT_EQ(RectMath::WorldRect(*panel), (Rect{40, 40, 1000, 1840}));
    EXPECT_EQ(Canvas::RootOf(*panel), canvas);
    EXPECT_EQ(Canvas::Of(*panel), canvas->GetComponent<Canvas>());
}

TEST_F(RectMathTest, SetSizeAndTopLeftAnchorsKeepThePlace) {
    Object* bar = panel->AddChild("Bar");
    bar->rect.anchorMin = {0.25f, 0.5f};
    bar->rect.anchorMax = {0.75f, 0.5f};
    // The anchors already span half of the panel's 1000 units, so a width of 300 needs a sizeDelta
    // of 300 - 500 = -200. Vertically they coincide and the delta is the height itself.
    RectMath::SetSize(*bar, {300, 80});
    EXPECT_EQ(RectMath::Size(*bar), (Vec2{300, 80}));
    const Rect before = RectMath::WorldRect(*bar);
    // Moving the anchors changes what position and size are measured from, so both must be
    // rewritten for the bar to stay at (390,920), 300 x 80.
    RectMath::SetAnchorsTopLeft(*bar);
    EXPECT_EQ(bar->rect.anchorMin, (Vec2{0, 0}));
    const Rect after = RectMath::WorldRect(*bar);
    EXPECT_NEAR(after.x, before.x, 1e-3);
    EXPECT_NEAR(after.y, before.y, 1e-3);
    EXPECT_NEAR(after.width, before.width, 1e-3);
}

TEST(ShrinkToFit, ScalesAPanelDownIntoTheRoomItsParentLeavesNeverUp) {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* parent = scene.CreateObject("Screen");
    parent->rect.anchorMin = parent->rect.anchorMax = {0, 0};
    parent->rect.sizeDelta = {1080, 1920};
    Object* panel = parent->AddChild("Card");
    panel->rect.anchorMin = panel->rect.anchorMax = {0.5f, 0};
    panel->rect.pivot = {0.5f, 0};
    panel->rect.sizeDelta = {1000, 1230};
    auto* fit = panel->AddComponent<ShrinkToFit>();
    // The room is the parent's height less top and bottom: 1920 - 200 - 470 = 1250, enough for
    // 1230. At 1770 it falls to 1100, hence the ratio below.
    fit->top = 200;
    fit->bottom = 470;
    scene.Advance(1.0 / 60);
    EXPECT_EQ(panel->rect.localScale, (Vec2{1, 1})) << "room enough: never scaled up";
    parent->rect.sizeDelta.y = 1770;   // a 150-unit banner below
    scene.Advance(1.0 / 60);
    EXPECT_FLOAT_EQ(panel->rect.localScale.x, 1100.0f / 1230.0f);
    EXPECT_FLOAT_EQ(panel->rect.localScale.y, 1100.0f / 1230.0f);
    // Returning to exactly 1 shows the scale is worked out afresh from the unscaled height and
    // does not build on the previous scale.
    parent->rect.sizeDelta.y = 1920;
    scene.Advance(1.0 / 60);
    EXPECT_EQ(panel->rect.localScale, (Vec2{1, 1}));
}
