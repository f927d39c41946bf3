/*
 * Drives a slider through its setters and through simulated presses, checking the value, the
 * notifications and the placing of its fill and handle. The fixture's subscription records each
 * notified value in heard, so tests can tell silent changes from announced ones.
 */
#include "engine/widgets/Slider.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
// A 500-wide bar at (100,100) with a fill and a handle.
struct Heard {
    std::vector<float> heard;
};

// Heard comes first among the bases so that the vector is built before the scene and destroyed
// after it. The slider's callback writes into it and must never outlive it.
struct SliderTest : Heard, UiTest {
    Slider* slider = nullptr;
    Object* fill = nullptr;
    Object* handle = nullptr;
    SliderTest() {
        Object* o = Box(canvas, "Volume", 100, 100, 500, 60);
        o->AddComponent<Image>();
        slider = o->AddComponent<Slider>();
        Object* area = o->AddChild("Fill Area");
        area->rect.anchorMin = {0, 0};
        area->rect.anchorMax = {1, 1};
        area->rect.sizeDelta = {0, 0};
        fill = area->AddChild("Fill");
        // With no size of its own, the fill is exactly as wide as its anchor span: a value of 0.25
        // gives 0.25 * 500 = 125.
        fill->rect.sizeDelta = {0, 0};
        Object* track = o->AddChild("Handle Slide Area");
        track->rect.anchorMin = {0, 0};
        track->rect.anchorMax = {1, 1};
        track->rect.sizeDelta = {0, 0};
        handle = track->AddChild("Handle");
        handle->rect.sizeDelta = {40, 60};
        handle->AddComponent<Image>();
        slider->onValueChanged.Subscribe(this, [this](float v) { heard.push_back(v); });
    }
};
}  // namespace

TEST_F(SliderTest, ValuesClampRoundAndNotifyOnlyOnChange) {
    slider->SetRange(0, 10);
    slider->SetValue(4.5f);
    slider->SetValue(4.5f);
    slider->SetValue(25);
    slider->SetValueWithoutNotify(3);
    // The repeated 4.5 and the silent 3 leave no entry, and 25 is reported after clamping, as 10.
    EXPECT_EQ(heard, (std::vector<float>{4.5f, 10}));
    EXPECT_FLOAT_EQ(slider->Value(), 3);
    slider->SetWholeNumbers(true);
    slider->SetValue(6.6f);
    EXPECT_FLOAT_EQ(slider->Value(), 7);
    slider->SetRange(8, 9);  // the value moves into the new range and says so
    EXPECT_FLOAT_EQ(slider->Value(), 8);
    EXPECT_FLOAT_EQ(heard.back(), 8);
    // NaN fails every ordered comparison, so clamping alone may not catch it. The old value has to
    // stay.
    slider->SetValue(std::nanf(""));
    EXPECT_FLOAT_EQ(slider->Value(), 8);
}

TEST_F(SliderTest, FillAndHandleFollowTheValue) {
    slider->SetValue(0.25f);
    EXPECT_FLOAT_EQ(fill->rect.anchorMin.x, 0);
    EXPECT_FLOAT_EQ(fill->rect.anchorMax.x, 0.25f);
    EXPECT_FLOAT_EQ(RectMath::WorldRect(*fill).width, 125);
    EXPECT_FLOAT_EQ(RectMath::WorldPosition(*handle).x, 100 + 125);

    slider->direction = Slider::Direction::RightToLeft;
    slider->SetValue(0.75f);
    // The fill now grows from the right edge, so it starts at 1 - 0.75.
    EXPECT_FLOAT_EQ(fill->rect.anchorMin.x, 0.25f);
    EXPECT_FLOAT_EQ(fill->rect.anchorMax.x, 1);
}

TEST_F(SliderTest, PressingAndDraggingSetTheValueUnlessNotInteractable) {
    // The value is the distance along the bar: (200 - 100) / 500 = 0.2. The last move would give
    // 1.4 and is clamped to 1.
    ui.Press({100 + 100, 130});
    EXPECT_NEAR(slider->Value(), 0.2f, 1e-5);
    ui.Move({100 + 400, 130});
    ui.Move({100 + 700, 130});  // beyond the end: clamped
    ui.Release({100 + 700, 130});
    EXPECT_FLOAT_EQ(slider->Value(), 1);

    slider->SetInteractable(false);
    ui.Drag({150, 130}, {200, 130}, 3);
    EXPECT_FLOAT_EQ(slider->Value(), 1);
}
