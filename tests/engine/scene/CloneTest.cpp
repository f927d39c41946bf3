// What a clone takes from each kind of component: its settings, and none of
// the state the original built while it ran. The copies are made into a
// detached holder, so no life step of theirs has run when they are read.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/tween/TweenPlayer.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Dropdown.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputField.h"
#include "engine/widgets/ScrollView.h"
#include "tests/engine/audio/SilentMixer.h"
#include "tests/engine/widgets/UiFixture.h"
#include "tests/support/ComponentOf.h"

namespace {
// The holder is built after both bases and destroyed before them, so the copies it owns go while
// the inherited scene still exists.
struct CloneTest : SilentMixer, UiTest {
    std::unique_ptr<Object> holder = Object::Detached(scene, "Holder");

    // The original, placed at (100, 100) and 400 x 400 on the canvas.
    Object* Original(const char* name) { return Box(canvas, name, 100, 100, 400, 400); }
};
}  // namespace

// Each entry of the table goes through the same round: set up hidden, shown, driven into a
// run-time state, cloned, checked, removed. A new kind of component needs only a new entry. Its
// run step should assert that the state was reached, because a copy without that state proves
// nothing if the original never had it.
TEST_F(CloneTest, EachKindTakesItsSettingsButNoneOfItsRunTimeState) {
    // An ASSERT inside one of these functions leaves only that function: the failure is recorded,
    // but the loop below still goes on to the clone and the check.
    struct Case {
        const char* kind;
        std::function<void(Object&)> setUp;  // adds it, with settings off their defaults, while its object is hidden
        std::function<void(Object&)> run;    // once shown: drives it into some run-time state
        std::function<void(Object& original, Object& copy)> check;
    };
    std::string error;
    // One looping clip and one state, which is also the default, so the animator enters Spin
    // without being told to.
    const auto controller = AnimatorController::FromJson(
        nlohmann::json::parse(R"({"clips": {"Spin": {"length": 1, "loop": true}},
                                  "states": [{"name": "Spin", "clip": "Spin"}], "default": "Spin"})"),
        "spin", &error);
    ASSERT_TRUE(controller) << error;

    const std::vector<Case> cases = {
        {"scratch card",
         [](Object& o) {
             auto* s = o.AddComponent<ScratchSurface>();
             s->foil = "gold";
             s->coverSize = {40, 20};
             s->SetBrushScale({2, 1});
             s->SetInputEnabled(false);
             auto* m = o.AddComponent<ScratchManager>();
             m->SetInputEnabled(false);
             m->SetBrush({12, 0.25f});
             o.AddComponent<EraseProgress>();
         },
         [](Object& o) {
             // Half of coverSize in each direction, so the stamp lands inside the cover and surely
             // erases something.
             Of<ScratchSurface>(o).EraseAt({20, 10});
             ASSERT_GT(Of<ScratchSurface>(o).ErasedPixels(), 0);
             ASSERT_EQ(Of<ScratchManager>(o).Card(), &Of<ScratchSurface>(o));
         },
         [](Object&, Object& copy) {
             const ScratchSurface& s = Of<ScratchSurface>(copy);
             EXPECT_EQ(s.foil, "gold");
             EXPECT_EQ(s.coverSize, (Vec2{40, 20}));
             EXPECT_EQ(s.BrushScale(), (Vec2{2, 1}));
             EXPECT_FALSE(s.InputEnabled());
             EXPECT_EQ(s.Cover(), nullptr);  // its own cover comes when it is created
             EXPECT_EQ(s.ErasedPixels() + s.CoveredPixels(), 0);
             const ScratchManager& m = Of<ScratchManager>(copy);
             EXPECT_FALSE(m.InputEnabled());
             EXPECT_EQ(m.Brush(), (ScratchBrush{12, 0.25f}));
             // The original was bound to its card in the run step. A copied pointer would leave
             // the copy working on the original's card, so the copy must start unbound; the same
             // holds for the progress and its surface below.
             EXPECT_EQ(m.Card(), nullptr);
             EXPECT_EQ(m.Progress(), nullptr);
             EXPECT_EQ(Of<EraseProgress>(copy).Surface(), nullptr);
         }},
        {"pressed button",
         [](Object& o) {
             o.AddComponent<Image>();
             auto* b = o.AddComponent<Button>();
             b->pressedColor = Color::Rgb(0x112233);
             b->targetPath = "Look";
             o.AddComponent<FadeGroup>()->SetEnabled(false);
         },
         [&](Object& o) {
             // Pressed and not released, so the clone is made in the middle of the gesture.
             ui.Press(UiDriver::CenterOf(o));
             ASSERT_TRUE(Of<Button>(o).IsPressed());
         },
         [](Object&, Object& copy) {
             const Button& b = Of<Button>(copy);
             EXPECT_EQ(b.pressedColor, Color::Rgb(0x112233));
             EXPECT_EQ(b.targetPath, "Look");
             EXPECT_FALSE(b.IsPressed());
             EXPECT_FALSE(Of<FadeGroup>(copy).IsEnabled());  // enabled is a setting too
         }},
        {"focused input field",
         [](Object& o) {
             o.AddComponent<Image>();
             auto* f = o.AddComponent<InputField>();
             f->contentType = InputField::ContentType::Pin;
             f->characterLimit = 4;
             f->SetText("12");
         },
         [](Object& o) {
             Of<InputField>(o).Focus();
             // Between the two characters of "12", so a caret copied along would show up as 1
             // against the 0 the check expects.
             Of<InputField>(o).SetCaretPosition(1);
             ASSERT_TRUE(Of<InputField>(o).IsFocused());
         },
         [](Object&, Object& copy) {
             const InputField& f = Of<InputField>(copy);
             EXPECT_EQ(f.contentType, InputField::ContentType::Pin);
             EXPECT_EQ(f.characterLimit, 4);
             // The text counts as a setting and goes along, while the focus and the caret belong
             // to the running field.
             EXPECT_EQ(f.GetText(), "12");
             EXPECT_FALSE(f.IsFocused());
             EXPECT_EQ(f.CaretPosition(), 0);
         }},
        {"open dropdown",
         [](Object& o) {
             o.AddComponent<Image>();
             auto* d = o.AddComponent<Dropdown>();
             d->options = {{"Brasil", ""}, {"Portugal", ""}};
             d->maxVisibleItems = 2;
             // Index 1 is Portugal. The chosen value is kept by the copy, unlike the open list.
             d->SetValueWithoutNotify(1);
         },
         [](Object& o) {
             Of<Dropdown>(o).Show();
             ASSERT_TRUE(Of<Dropdown>(o).IsExpanded());
         },
         [](Object&, Object& copy) {
             const Dropdown& d = Of<Dropdown>(copy);
             EXPECT_EQ(d.options.size(), 2u);
             EXPECT_EQ(d.maxVisibleItems, 2);
             EXPECT_EQ(d.Value(), 1);
             EXPECT_FALSE(d.IsExpanded());
         }},
        {"dragged scroll view",
         [](Object& o) {
             o.AddComponent<Image>();
             auto* v = o.AddComponent<ScrollView>();
             v->movement = ScrollView::Movement::Clamped;
             v->scrollSensitivity = 5;
             // Content 1200 high in a viewport of 400 leaves 800 to scroll, so the clamped
             // movement has room for the drag.
             Box(Box(&o, "Viewport", 0, 0, 400, 400), "Content", 0, 0, 400, 1200);
         },
         [&](Object& o) {
             // The box spans 100 to 500 both ways, so the press lands inside it. Five moves of 30
             // then take the pointer from y = 450 to y = 300, still inside.
             ui.Press({300, 450});
             for (int i = 1; i <= 5; ++i) ui.Move({300, 450 - 30.0f * i});
             ASSERT_TRUE(Of<ScrollView>(o).IsDragging());
             ASSERT_NE(Of<ScrollView>(o).Velocity(), (Vec2{0, 0}));
         },
         [](Object&, Object& copy) {
             const ScrollView& v = Of<ScrollView>(copy);
             EXPECT_EQ(v.movement, ScrollView::Movement::Clamped);
             EXPECT_FLOAT_EQ(v.scrollSensitivity, 5);
             EXPECT_FALSE(v.IsDragging());
             EXPECT_EQ(v.Velocity(), (Vec2{0, 0}));
         }},
        {"animator in a state",
         [&](Object& o) { o.AddComponent<Animator>(controller)->keepStateOnHide = true; },
         [&](Object& o) {
             // Less than the clip's length of 1, so the time in the state is above 0 and has not
             // come round to the start of the loop.
             scene.Advance(0.3);
             ASSERT_EQ(Of<Animator>(o).CurrentState(), "Spin");
             ASSERT_GT(Of<Animator>(o).StateTime(), 0);
         },
         [&](Object&, Object& copy) {
             const Animator& a = Of<Animator>(copy);
             // Original and copy share one controller object; only the state and the time in it
             // belong to each animator.
             EXPECT_EQ(a.Controller(), controller);
             EXPECT_TRUE(a.keepStateOnHide);
             EXPECT_EQ(a.CurrentState(), "");  // it enters its default state when shown
             EXPECT_EQ(a.StateTime(), 0);
         }},
        {"playing sound",
         [](Object& o) {
             auto* p = o.AddComponent<SoundPlayer>();
             auto clip = std::make_shared<AudioClip>();
             // As many samples as the sample rate, and looping, so the sound cannot have run out
             // by the time it is cloned.
             clip->samples.assign(static_cast<size_t>(clip->sampleRate), 1000);
             p->clip = clip;
             p->volume = 0.5f;
             p->loop = true;
         },
         [](Object& o) {
             Of<SoundPlayer>(o).Play();
             ASSERT_TRUE(Of<SoundPlayer>(o).IsPlaying());
         },
         [](Object& original, Object& copy) {
             const SoundPlayer& p = Of<SoundPlayer>(copy);
             // Compares pointers: the copy plays the same clip object, and the samples are not
             // duplicated.
             EXPECT_EQ(p.clip, Of<SoundPlayer>(original).clip);
             EXPECT_FLOAT_EQ(p.volume, 0.5f);
             EXPECT_TRUE(p.loop);
             EXPECT_FALSE(p.IsPlaying());
         }},
        {"playing tween",
         [](Object& o) {
             auto* t = o.AddComponent<TweenPlayer>();
             t->to = {2, 2};
             t->duration = 3;
         },
         [&](Object& o) {
             // Only 0.5 of a duration of 3, so the tween is still under way. Nothing here calls a
             // play method: it starts by itself once its object is shown.
             scene.Advance(0.5);
             ASSERT_TRUE(Of<TweenPlayer>(o).IsPlaying());
         },
         [](Object&, Object& copy) {
             const TweenPlayer& t = Of<TweenPlayer>(copy);
             EXPECT_EQ(t.to, (Vec2{2, 2}));
             EXPECT_FLOAT_EQ(t.duration, 3);
             EXPECT_FALSE(t.IsPlaying());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Object* original = Original(c.kind);
        // Hidden first, so that the components are added without being shown and every setting is
        // in place before SetActive(true) shows them.
        original->SetActive(false);
        c.setUp(*original);
        original->SetActive(true);
        c.run(*original);
        // Cloned while the original is still pressed, focused, playing and so on. The holder is
        // outside the scene's tree, which keeps the copy unshown although its original is active.
        Object* copy = original->Clone(holder.get());
        ASSERT_EQ(copy->Components().size(), original->Components().size());
        for (auto& comp : copy->Components()) {
            EXPECT_FALSE(comp->IsShown() || comp->IsStarted() || comp->IsDestroyed());
            // A plain copy of the members would still name the original as owner.
            EXPECT_EQ(comp->Owner(), copy);
        }
        c.check(*original, *copy);
        // Destroy only marks the object; the Step after it carries the removal out. Without that
        // Step the next original, placed on the same spot, would share it with this one, and
        // pointer events could reach the wrong object.
        original->Destroy();
        scene.Step(1.0 / 60);
    }
}
