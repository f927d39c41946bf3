// The gallery screen driven as a player would: the real layout file, real
// pointer and keyboard input, on a manual clock.
#include <gtest/gtest.h>

#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"
#include "tests/support/UiDriver.h"

namespace {
// Gives each test its own scene with the gallery loaded under a canvas. The order of the members
// matters: input is built on scene, and ui on both.
struct GalleryTest : testing::Test {
    Scene scene{std::make_unique<ManualTimeSource>()};
    InputSystem input{scene};
    UiDriver ui{scene, input};
    Object* gallery = nullptr;

    // A failed load is reported with ADD_FAILURE because the ASSERT macros return, which a
    // constructor may not do. The tests therefore check gallery for null first. The single step
    // lets the layout run before positions are read.
    GalleryTest() {
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        const LayoutResult r = LayoutLoader::LoadFile(std::string(SCRATCH_SOURCE_DIR) + "/assets/layout/gallery.json", *canvas);
        if (!r) ADD_FAILURE() << r.error;
        gallery = r.root;
        scene.Step(1.0 / 60);
    }
    // The path must name an existing object, as the result of Find is dereferenced directly.
    Vec2 At(const char* path) { return UiDriver::CenterOf(*gallery->Find(path)); }
};
}  // namespace

TEST_F(GalleryTest, ButtonsClickUnlessLocked) {
    ASSERT_NE(gallery, nullptr);
    int play = 0, locked = 0;
    gallery->Find("Buttons/BtnPlay")->GetComponent<Button>()->onClick.Subscribe(&play, [&] { ++play; });
    gallery->Find("Buttons/BtnLocked")->GetComponent<Button>()->onClick.Subscribe(&locked, [&] { ++locked; });
    ui.Tap(At("Buttons/BtnPlay/Label"));  // the label passes the press to its button
    ui.Tap(At("Buttons/BtnLocked"));
    EXPECT_EQ(play, 1);
    EXPECT_EQ(locked, 0);
}

TEST_F(GalleryTest, TheCountryListOpensAndAChoiceSticks) {
    ASSERT_NE(gallery, nullptr);
    auto* dropdown = gallery->Find("CountryDropdown")->GetComponent<Dropdown>();
    ui.Tap(At("CountryDropdown"));
    ASSERT_TRUE(dropdown->IsExpanded());
    // A row's name holds its zero-based index and its text, so tapping "Item 1" must give Value()
    // 1.
    Object* row = dropdown->List()->Find("Viewport/Content/Item 1: Portugal");
    ASSERT_NE(row, nullptr);
    ui.Tap(UiDriver::CenterOf(*row));
    EXPECT_EQ(dropdown->Value(), 1);
    EXPECT_EQ(gallery->Find("CountryDropdown/Label")->GetComponent<Text>()->GetText(), "Portugal");
}

TEST_F(GalleryTest, TheNameFieldTakesTypingAndTheSliderADrag) {
    ASSERT_NE(gallery, nullptr);
    ui.Tap(At("NameField"));
    input.FeedText("maria clara");
    scene.Step(1.0 / 60);
    // Typed in lower case: the field itself capitalises each word.
    EXPECT_EQ(gallery->Find("NameField")->GetComponent<InputField>()->GetText(), "Maria Clara");
    EXPECT_FALSE(gallery->Find("NameField/Placeholder")->IsActiveSelf());

    auto* slider = gallery->Find("VolumeSlider")->GetComponent<Slider>();
    const Rect track = RectMath::WorldRect(*gallery->Find("VolumeSlider/Handle Slide Area"));
    // The drag ends on the left edge of the track, where the slider reads 0, at mid height.
    ui.Drag(At("VolumeSlider/Handle Slide Area/Handle"), {track.x, track.Center().y}, 6);
    EXPECT_FLOAT_EQ(slider->Value(), 0);
}

TEST_F(GalleryTest, TheRowListScrollsAndClampsBackIntoPlace) {
    ASSERT_NE(gallery, nullptr);
    auto* list = gallery->Find("ListScroll")->GetComponent<ScrollView>();
    const Vec2 c = At("ListScroll");
    ui.Drag({c.x, c.y + 100}, {c.x, c.y - 100}, 10);
    // The pointer travels 200 units upwards and the content must follow for more than 150 of them.
    EXPECT_LT(list->ContentPosition().y, -150);
    // Five seconds on the manual clock let the motion after the release settle; checked at once,
    // the list could still be moving or out of bounds.
    scene.Advance(5.0);
    EXPECT_EQ(list->OutOfBounds(), (Vec2{0, 0}));
    EXPECT_GE(list->NormalizedPosition().y, 0);
    EXPECT_LE(list->NormalizedPosition().y, 1);
}
