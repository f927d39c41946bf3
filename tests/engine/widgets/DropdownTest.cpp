/*
 * Drives a Dropdown by simulated taps and by direct calls, then checks its caption, its list, its
 * value and the changes it announces. The fixture builds the caption on the shared canvas, gives
 * it three options and records the announced values in `heard`, which the tests compare with the
 * exact sequence expected. Rows, labels and icons are looked up by name, so renaming a child in
 * the widget or here breaks the lookups. Positions are canvas units with y growing downwards.
 */
#include "engine/widgets/Dropdown.h"

#include <gtest/gtest.h>

#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Text.h"
#include "tests/engine/widgets/UiFixture.h"

namespace {
// As the first base it is built before UiTest and destroyed after it, so the subscribed lambda
// still has a live vector during teardown.
struct Heard {
    std::vector<int> heard;
};

struct DropdownTest : Heard, UiTest {
    Dropdown* dropdown = nullptr;
    DropdownTest() {
        // Spans x 100 to 700 and y 100 to 190, so the taps at (400, 145) hit its centre.
        Object* o = Box(canvas, "Country", 100, 100, 600, 90);
        o->AddComponent<Image>();
        Box(o, "Label", 100, 0, 500, 90)->AddComponent<Text>();
        Box(o, "Icon", 10, 10, 70, 70)->AddComponent<Image>();
        dropdown = o->AddComponent<Dropdown>();
        dropdown->options = {{"Brasil", "flagsAtlas/BR"}, {"Portugal", "flagsAtlas/PT"}, {"Other", ""}};
        dropdown->onValueChanged.Subscribe(this, [this](int v) { heard.push_back(v); });
    }
    Text* Caption() const { return dropdown->Find("Label")->GetComponent<Text>(); }
    Object* Icon() const { return dropdown->Find("Icon"); }
};
}  // namespace

TEST_F(DropdownTest, TheCaptionShowsTheChosenOptionsTextAndIcon) {
    // The options were assigned straight to the field, so the caption is refreshed before the
    // first check.
    dropdown->RefreshShownValue();
    EXPECT_EQ(Caption()->GetText(), "Brasil");
    EXPECT_EQ(Icon()->GetComponent<Image>()->sprite, "flagsAtlas/BR");
    dropdown->SetValue(2);
    EXPECT_EQ(Caption()->GetText(), "Other");
    EXPECT_FALSE(Icon()->IsActiveSelf());  // no icon for this one
    dropdown->SetValue(9);  // clamped to the last option: no change
    dropdown->SetValueWithoutNotify(1);
    // Only SetValue(2) is heard: 9 clamps to 2, which is already the value, and the silent setter
    // changes the caption without an event.
    EXPECT_EQ(heard, (std::vector<int>{2}));
    EXPECT_EQ(Caption()->GetText(), "Portugal");
    dropdown->ClearOptions();
    // The value is 0 even with no options left, so it is not proof that an option with that index
    // exists.
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(Caption()->GetText(), "");
}

TEST_F(DropdownTest, TheOpenListOffersEveryOptionAndAPickClosesIt) {
    ui.Tap({400, 145});
    ASSERT_TRUE(dropdown->IsExpanded());
    Object* list = dropdown->List();
    EXPECT_EQ(list->Parent(), canvas);  // over everything else
    Object* content = list->Find("Viewport/Content");
    ASSERT_NE(content, nullptr);
    // Rows are named from their index and text, so a lookup checks both.
    Object* row = content->Find("Item 1: Portugal");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->Find("Item Label")->GetComponent<Text>()->GetText(), "Portugal");
    EXPECT_EQ(row->Find("Item Icon")->GetComponent<Image>()->sprite, "flagsAtlas/PT");
    EXPECT_FALSE(content->Find("Item 2: Other")->Find("Item Icon")->IsActiveSelf());
    EXPECT_FALSE(content->Find("Item")->IsActiveSelf());
    const Rect first = RectMath::WorldRect(*content->Find("Item 0: Brasil"));
    EXPECT_FLOAT_EQ(first.y, 190);  // just below the caption

    ui.Tap(UiDriver::CenterOf(*row));
    EXPECT_FALSE(dropdown->IsExpanded());
    EXPECT_EQ(dropdown->Value(), 1);
    EXPECT_EQ(heard, (std::vector<int>{1}));
    // Closing must take both objects off the canvas, not just the list.
    EXPECT_EQ(canvas->Find("Dropdown List"), nullptr);
    EXPECT_EQ(canvas->Find("Blocker"), nullptr);
}

TEST_F(DropdownTest, APressOutsideTheListClosesItUnchanged) {
    ui.Tap({400, 145});
    ASSERT_TRUE(dropdown->IsExpanded());
    ui.Tap({1000, 1800});
    EXPECT_FALSE(dropdown->IsExpanded());
    // Closing without a pick raises no event.
    EXPECT_TRUE(heard.empty());

    dropdown->SetInteractable(false);
    ui.Tap({400, 145});
    EXPECT_FALSE(dropdown->IsExpanded());
}

TEST_F(DropdownTest, HidingTheDropdownClosesItsList) {
    dropdown->Show();
    ASSERT_TRUE(dropdown->IsExpanded());
    dropdown->Owner()->SetActive(false);
    EXPECT_FALSE(dropdown->IsExpanded());
    // The open state ends at once, but the list object is only expected to be gone after a frame.
    scene.Step(1.0 / 60);
    EXPECT_EQ(canvas->Find("Dropdown List"), nullptr);
}

TEST_F(DropdownTest, ATemplateChildIsClonedAsTheListInItsOwnPlace) {
    // The usual shape: an inactive Template with a scrolling Viewport/Content/Item.
    Object* tmpl = Box(dropdown->Owner(), "Template", 0, 90, 600, 250);
    tmpl->SetActive(false);
    tmpl->AddComponent<Image>();
    tmpl->AddComponent<ScrollView>()->movement = ScrollView::Movement::Clamped;
    Object* viewport = Box(tmpl, "Viewport", 0, 0, 600, 250);
    viewport->AddComponent<RectMask>();
    Object* content = viewport->AddChild("Content");
    // Anchored across the viewport's top edge with the pivot on that edge, so added height extends
    // downwards.
    content->rect.anchorMin = {0, 0};
    content->rect.anchorMax = {1, 0};
    content->rect.pivot = {0.5f, 0};
    Object* item = Box(content, "Item", 0, 0, 600, 80);
    item->AddComponent<Image>();
    Box(item, "Item Label", 90, 0, 500, 80)->AddComponent<Text>();
    Box(item, "Item Icon", 10, 10, 60, 60)->AddComponent<Image>();
    Box(item, "Item Checkmark", 560, 20, 40, 40)->AddComponent<Image>();
    // Chosen silently so that the last row is the checked one and `heard` holds only the later
    // pick.
    dropdown->SetValueWithoutNotify(2);

    dropdown->Show();
    Object* list = dropdown->List();
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(tmpl->IsActiveSelf());  // the template itself stays hidden
    // The top is the caption's 100 plus the template's own offset of 90.
    EXPECT_EQ(RectMath::WorldRect(*list), (Rect{100, 190, 600, 240}));  // three 80-unit rows fit under its 250
    Object* rows = list->Find("Viewport/Content");
    EXPECT_TRUE(rows->Find("Item 2: Other")->Find("Item Checkmark")->IsActiveSelf());
    EXPECT_FALSE(rows->Find("Item 0: Brasil")->Find("Item Checkmark")->IsActiveSelf());
    // One 80-unit row below the list's top at 190.
    EXPECT_FLOAT_EQ(RectMath::WorldRect(*rows->Find("Item 1: Portugal")).y, 270);

    ui.Tap(UiDriver::CenterOf(*rows->Find("Item 0: Brasil")));
    EXPECT_EQ(dropdown->Value(), 0);
    EXPECT_EQ(heard, (std::vector<int>{0}));
    EXPECT_EQ(Caption()->GetText(), "Brasil");
}
