/*
 * Runs motion components (tweens, animators, sounds, scratch surfaces) through a real scene and
 * checks what they do over time. Two tests pass layout JSON through the fixture's Load, which
 * builds objects under one canvas using the registered component types; the third builds its
 * object by hand around a controller asset. The scene has a manual time source, so the tests move
 * time themselves with Advance and Step, and the assertions depend on the total advanced so far.
 * The clip store is global, so the fixture fills it before a layout loads and empties it
 * afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/MotionComponents.h"
#include "engine/audio/AudioClips.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Scene.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/tween/TweenPlayer.h"
#include "engine/widgets/RectMath.h"
#include "tests/engine/audio/SilentMixer.h"

namespace {
constexpr double FRAME = 1.0 / 60;

// Records the function name of each animation event in arrival order, so a test can compare the
// whole list and catch missing, repeated or misordered events.
struct Journal : Component, AnimationEventReceiver {
    std::vector<std::string> events;
    bool OnAnimationEvent(const AnimationEvent& e) override {
        events.push_back(e.function);
        return true;
    }
};

// SilentMixer is a base class, so it is constructed before the scene and destroyed after it.
struct MotionLayoutTest : testing::Test, SilentMixer {
    Scene scene{std::make_unique<ManualTimeSource>()};
    ComponentRegistry registry;
    Object* canvas = nullptr;

    MotionLayoutTest() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        RegisterMotionComponents(registry);
        // the sound a layout names, as a sounds folder would give it
        auto loop = std::make_shared<AudioClip>();
        loop->name = "CelebrationLoop";
        // As many samples as the sample rate, all at the same level.
        loop->samples.assign(static_cast<size_t>(loop->sampleRate), 1000);
        AudioClips::Get().Add(loop);
    }
    ~MotionLayoutTest() override { AudioClips::Get().Clear(); }

    // The file name is only a label for error messages, as the JSON comes from the string.
    LayoutResult Load(const std::string& json) { return LayoutLoader::LoadString(json, "motion.json", *canvas, registry); }
};
}  // namespace

TEST_F(MotionLayoutTest, LayoutAttachesAndConfiguresEveryMotionComponent) {
    auto result = Load(R"({
      "name": "Screen", "rect": {"anchors": "stretch"},
      "children": [
        {"name": "Box", "rect": {"size": [100, 100]},
         "components": [{"type": "TweenPlayer", "property": "scale", "to": 2, "duration": 0.5, "ease": "inOutSine"}]},
        {"name": "Gift", "rect": {"size": [100, 100]},
         "components": [{"type": "Animator", "controller": "anim/gallery_box.json"}],
         "children": [{"name": "Caption", "components": [{"type": "Text", "text": "Animator"}]}]},
        {"name": "Music", "components": [{"type": "SoundPlayer", "clip": "CelebrationLoop", "group": "Music",
                                          "loop": true, "volume": 0.5, "playOnShow": true}]},
        {"name": "Card", "rect": {"size": [200, 120]},
         "components": [{"type": "ScratchManager", "brushRadius": 10}],
         "children": [{"name": "Area", "rect": {"anchors": "stretch"},
                       "components": [{"type": "ScratchSurface", "foil": "gold", "pixelsPerUnit": 0.5, "brushScale": [2, 1]},
                                      {"type": "EraseProgress"}]}]}
      ]})");
    // Stops the test here on failure, because the next line dereferences the root.
    ASSERT_TRUE(result) << result.error;
    Object& screen = *result.root;

    // The sound started with the screen, through the music group.
    ASSERT_EQ(silent->History().size(), 1u);
    EXPECT_EQ(silent->History()[0].clip, "CelebrationLoop");
    // The layout's volume of 0.5 arrives as the gain, so the music group leaves it unscaled here.
    EXPECT_FLOAT_EQ(silent->History()[0].gain, 0.5f);

    // The scratch pieces found each other; the manager's brush reached the surface.
    auto* manager = screen.Find("Card")->GetComponent<ScratchManager>();
    ASSERT_NE(manager->Card(), nullptr);
    EXPECT_EQ(manager->Card()->Width(), 100);  // 200 units at half a pixel each
    EXPECT_EQ(manager->Card()->foil, "gold");
    EXPECT_FLOAT_EQ(manager->Card()->Brush().radius, 10);
    EXPECT_EQ(manager->Card()->BrushScale(), (Vec2{2, 1}));
    ASSERT_NE(manager->Progress(), nullptr);

    // The tween loops while shown and gives its start back when hidden.
    Object* box = screen.Find("Box");
    // Exactly one tween duration, so the scale has gone from 1 to its target of 2.
    scene.Advance(0.5, FRAME);
    EXPECT_EQ(box->rect.localScale, (Vec2{2, 2}));
    scene.Advance(0.5, FRAME);
    EXPECT_EQ(box->rect.localScale, (Vec2{1, 1}));  // ping-pong back
    EXPECT_TRUE(box->GetComponent<TweenPlayer>()->IsPlaying());
    // Stops partway through the next pass, so that hiding the box has a changed scale to undo.
    scene.Advance(0.2, FRAME);
    // Hides only the box; its sibling Gift stays active and its animator keeps the time already
    // run.
    box->SetActive(false);
    EXPECT_EQ(box->rect.localScale, (Vec2{1, 1}));
    EXPECT_FALSE(box->GetComponent<TweenPlayer>()->IsPlaying());

    // The animator idles, spins by its own exit time, and settles back.
    auto* animator = screen.Find("Gift")->GetComponent<Animator>();
    scene.Advance(2.5, FRAME);  // 3.7 s shown: the idle's two passes ended at 3.2 s
    EXPECT_TRUE(animator->IsInState("Spin"));
    // Now 4.7 s shown, about 1.5 s after the idle ended, which is enough for the spin to finish.
    scene.Advance(1, FRAME);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(MotionLayoutTest, BadMotionPropertiesNameTheFileObjectAndProperty) {
    // The JSON of one component with a single fault, and a fragment its error message must
    // contain.
    struct Case {
        const char* component;
        const char* error;
    };
    const Case cases[] = {
        {R"({"type": "Animator"})", "\"controller\" is required"},
        {R"({"type": "Animator", "controller": "anim/nope.json"})", "cannot open"},
        {R"({"type": "TweenPlayer", "property": "scale", "to": 2, "ease": "wobbly"})", "not a curve name"},
        {R"({"type": "TweenPlayer", "property": "colour", "to": 1})", "\"property\""},
        {R"({"type": "TweenPlayer", "property": "position", "to": 3})", "must be [x, y]"},
        {R"({"type": "SoundPlayer", "group": "Master"})", "\"group\""},
        {R"({"type": "SoundPlayer", "volume": 3})", "between 0 and 1"},
        {R"({"type": "ScratchSurface", "foil": "bronze"})", "\"foil\""},
        {R"({"type": "ScratchSurface", "brushHardness": 2})", "between 0 and 1"},
        {R"({"type": "EraseProgress", "speed": 1})", "takes no properties"},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.component);
        // Puts the component on an object named Thing under Screen, which gives the path
        // Screen/Thing expected in the error.
        auto result = Load(std::string(R"({"name": "Screen", "children": [{"name": "Thing", "components": [)") +
                           c.component + "]}]}");
        // EXPECT rather than ASSERT, so one failing row does not keep the later rows from running.
        EXPECT_FALSE(result);
        EXPECT_NE(result.error.find("motion.json"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find("Screen/Thing"), std::string::npos) << result.error;
        EXPECT_NE(result.error.find(c.error), std::string::npos) << result.error;
    }
    EXPECT_EQ(canvas->ChildCount(), 0u);  // nothing half-built was attached
}

TEST_F(MotionLayoutTest, JackpotControllerKeepsTheCelebrationsContract) {
    // What the celebration relies on: EndIntro at the end of the intro,
    // ChangeTitle then setTimeAnime in every Jack state, a return to the
    // idle while counting, the end pose held in the final state, and
    // CloseAnimation once at the end of every Jackout state.
    std::string error;
    auto ctl = AnimatorController::FindAsset("anim/jackpot.json", &error);
    ASSERT_TRUE(ctl) << error;
    Object* jackpot = canvas->AddChild("Jackpot");
    jackpot->AddChild("Title");
    // Sits on the same object as the animator, whose events it collects.
    auto* journal = jackpot->AddComponent<Journal>();
    auto* animator = jackpot->AddComponent<Animator>(ctl);
    EXPECT_TRUE(animator->HasParameter("startidle"));

    // Advances by the length the controller itself reports, so the test holds if the intro is
    // retimed.
    scene.Advance(animator->LengthOf("Intro"), FRAME);
    EXPECT_EQ(journal->events, (std::vector<std::string>{"EndIntro"}));
    // Stays true through the first loop below, which is what lets each Jack state return to Idle.
    animator->SetBool("startidle", true);
    scene.Step(FRAME);
    EXPECT_TRUE(animator->IsInState("Idle"));

    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        journal->events.clear();
        animator->Play("Jack" + std::to_string(level));
        // The extra 0.05 s is three frames at 60 per second, time for the change to Idle after the
        // state ends.
        scene.Advance(animator->LengthOf("Jack" + std::to_string(level)) + 0.05, FRAME);
        // Comparing whole lists checks the order and also that each event fired once.
        EXPECT_EQ(journal->events, (std::vector<std::string>{"ChangeTitle", "setTimeAnime"}));
        EXPECT_TRUE(animator->IsInState("Idle"));
    }

    for (int level = 1; level <= 4; ++level) {
        SCOPED_TRACE(level);
        // With the flag off, the Jack state has to hold its last pose instead of returning to
        // Idle.
        animator->SetBool("startidle", false);
        animator->Play("Jack" + std::to_string(level), -1, 41);  // skip to the end pose
        // A copy taken before time advances, as the baseline for the check one second later.
        const Vec2 pose = jackpot->Find("Title")->rect.localScale;
        scene.Advance(1, FRAME);
        EXPECT_TRUE(animator->IsInState("Jack" + std::to_string(level)));
        EXPECT_EQ(jackpot->Find("Title")->rect.localScale, pose);

        // Drops whatever the Jack state sent, so the list below holds only events from Jackout.
        journal->events.clear();
        animator->Play("Jackout" + std::to_string(level));
        // Runs a second past the end, so a CloseAnimation sent again in that time would show as an
        // extra entry.
        scene.Advance(animator->LengthOf("Jackout" + std::to_string(level)) + 1, FRAME);
        EXPECT_EQ(journal->events, (std::vector<std::string>{"CloseAnimation"}));
    }
}
