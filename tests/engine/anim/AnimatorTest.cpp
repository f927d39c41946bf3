/*
 * Checks that an Animator poses child objects from clip tracks, raises clip events, follows
 * transitions and reports the ends of states, and that AnimatorController::FromJson turns down
 * malformed documents. The fixture builds a small object tree driven by one JSON controller, and
 * its tests move time by hand, so poses and frame numbers come out the same on each run. Events go
 * from the animator to a Receiver on the same object, whose journal the tests compare. The
 * AnimatorControllerTest cases need no scene and look at the parsed result alone.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/RectMath.h"

namespace {
constexpr double FRAME = 1.0 / 60;

// Journals every event it receives with the frame it came in.
struct Receiver : Component, AnimationEventReceiver {
    std::vector<std::string> names;
    std::vector<uint64_t> frames;
    // Optional hook that runs after the event is journaled, so an event whose handler changes the
    // state is still on record.
    std::function<void(const AnimationEvent&)> also;
    bool OnAnimationEvent(const AnimationEvent& e) override {
        names.push_back(e.function);
        frames.push_back(Time().frameCount);
        if (also) also(e);
        return true;
    }
};

// A small celebration-like controller: an intro that ends in an idle loop
// once "startidle" is set, and level states played by name.
const char* CELEBRATION = R"({
  "parameters": { "startidle": false, "leave": false },
  "clips": {
    "Intro": { "length": 1.0,
               "tracks": [ { "path": "Title", "property": "scale", "keys": [[0, 0], [0.5, 2], [1, 1]] },
                           { "path": "Title", "property": "alpha", "keys": [[0, 0], [1, 1]] },
                           { "path": "Glow",  "property": "active", "keys": [[0, false], [0.75, true]] } ],
               "events": [ { "time": 1.0, "function": "EndIntro" } ] },
    "Idle":  { "length": 0.5, "loop": true,
               "tracks": [ { "path": "Title", "property": "position.y", "keys": [[0, 0], [0.25, -10], [0.5, 0]] } ],
               "events": [ { "time": 0.25, "function": "Bounce" } ] },
    "Jack2": { "length": 0.6,
               "tracks": [ { "path": "Title", "property": "position", "keys": [[0, 0, 0], [0.6, 30, 60]] } ],
               "events": [ { "time": 0.2, "function": "ChangeTitle" },
                           { "time": 0.4, "function": "setTimeAnime", "string": "fast", "int": 2 } ] }
  },
  "states": [ { "name": "Intro", "clip": "Intro" }, { "name": "Idle", "clip": "Idle" },
              { "name": "Jack2", "clip": "Jack2" }, { "name": "Out" } ],
  "default": "Intro",
  "transitions": [ { "from": "Intro", "to": "Idle", "when": { "startidle": true }, "exitTime": 1.0 },
                   { "from": "Jack2", "to": "Idle", "exitTime": 1.0 },
                   { "from": "Any", "to": "Out", "when": { "leave": true } } ]
})";

struct AnimatorTest : testing::Test {
    // Manual time: the clock moves only by what a test passes to Step or Advance, never by how
    // long the test takes to run.
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* anim = nullptr;
    Object* title = nullptr;
    Object* glow = nullptr;
    Receiver* receiver = nullptr;
    Animator* animator = nullptr;

    void SetUp() override {
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        anim = canvas->AddChild("Jackpot");
        title = anim->AddChild("Title");
        title->AddComponent<FadeGroup>();
        glow = anim->AddChild("Glow");
        receiver = anim->AddComponent<Receiver>();
        std::string error;
        auto ctl = AnimatorController::FromJson(nlohmann::json::parse(CELEBRATION), "celebration", &error);
        ASSERT_TRUE(ctl) << error;
        // Added last, because the animator enters its default state and writes that pose at once.
        // Title, its FadeGroup and Glow, which the Intro tracks write to, must already be there.
        animator = anim->AddComponent<Animator>(ctl);
    }
};
}  // namespace

TEST_F(AnimatorTest, ClipTracksInterpolateLinearlyOnChildPaths) {
    EXPECT_EQ(animator->CurrentState(), "Intro");
    EXPECT_EQ(title->rect.localScale, (Vec2{0, 0}));  // the entry pose is written at once
    EXPECT_FALSE(glow->IsActiveSelf());
    scene.Advance(0.25, FRAME);
    EXPECT_NEAR(title->rect.localScale.x, 1.0, 0.05);  // halfway from 0 to 2
    EXPECT_NEAR(title->GetComponent<FadeGroup>()->alpha, 0.25, 0.02);
    scene.Advance(0.5, FRAME);
    EXPECT_NEAR(title->rect.localScale.y, 1.5, 0.05);  // halfway back from 2 to 1
    EXPECT_TRUE(glow->IsActiveSelf());                  // stepped on at 0.75
    // This ends at 1.25 s, past the clip's length of 1.0 s. The state does not loop and startidle
    // is false, so the last keys keep applying.
    scene.Advance(0.5, FRAME);
    EXPECT_EQ(title->rect.localScale, (Vec2{1, 1}));   // held at the end
}

TEST_F(AnimatorTest, EventsFireOnceEachAtTheirTimes) {
    // Twice the intro's length: an event placed exactly at the clip's end must fire when the end
    // is reached, and not again on the 60 frames spent holding there.
    scene.Advance(2, FRAME);  // the intro ends, stays (startidle is false)
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"EndIntro"}));
    EXPECT_EQ(receiver->frames, (std::vector<uint64_t>{60}));  // the frame that reached 1.0 s

    receiver->names.clear();
    std::vector<std::string> params;
    // Joins the string and the int of each event. ChangeTitle gives neither in the document, so it
    // yields an empty string and 0, written "0"; setTimeAnime yields "fast2".
    receiver->also = [&](const AnimationEvent& e) { params.push_back(e.stringParameter + std::to_string(e.intParameter)); };
    animator->Play("Jack2");
    scene.Advance(0.3, FRAME);
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"ChangeTitle"}));
    // Reaches 0.6 s, past the event at 0.4. That is also where Jack2 may leave for Idle, but
    // Idle's own Bounce lies 0.25 s into it and so cannot show up in the journal yet.
    scene.Advance(0.3, FRAME);
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"ChangeTitle", "setTimeAnime"}));
    EXPECT_EQ(params, (std::vector<std::string>{"0", "fast2"}));
}

TEST_F(AnimatorTest, LoopingStateRepeatsItsEventsAndEndsEachPass) {
    std::vector<std::string> ends;
    animator->onStateEnd.Subscribe(nullptr, [&](const std::string& s) { ends.push_back(s); });
    animator->Play("Idle");
    // Bounce falls at 0.25, 0.75 and 1.25 s, and passes end at 0.5 and 1.0 s; the third would end
    // at 1.5. That makes three events but two ends.
    scene.Advance(1.3, FRAME);  // 2.6 passes of 0.5 s
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"Bounce", "Bounce", "Bounce"}));
    EXPECT_EQ(ends, (std::vector<std::string>{"Idle", "Idle"}));
    EXPECT_TRUE(animator->IsInState("Idle"));
    // The normalised time keeps counting whole passes instead of wrapping back to 0: 1.3 / 0.5 =
    // 2.6.
    EXPECT_NEAR(animator->NormalizedTime(), 2.6, 0.05);
}

TEST_F(AnimatorTest, PlayAtNormalisedTimeShowsThatPoseAndSkipsEarlierEvents) {
    // The pose stops at the last key, while the normalised time is kept as given and not cut down
    // to 1.
    animator->Play("Jack2", -1, 41);  // far past the end: the end pose
    EXPECT_EQ(title->rect.anchoredPosition, (Vec2{30, 60}));
    EXPECT_FLOAT_EQ(animator->NormalizedTime(), 41);
    // The start is a fraction of the clip, not seconds: 0.5 of 0.6 s is 0.3 s, halfway from (0, 0)
    // to (30, 60), hence (15, 30). The pose is there without a frame being stepped.
    animator->Play("Jack2", 0, 0.5f);
    EXPECT_NEAR(title->rect.anchoredPosition.x, 15, 1e-4);
    EXPECT_NEAR(title->rect.anchoredPosition.y, 30, 1e-4);
    // Goes from 0.3 to 0.4 s, just reaching setTimeAnime.
    scene.Advance(0.1, FRAME);
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"setTimeAnime"}));  // 0.2 was already behind
    EXPECT_FLOAT_EQ(animator->StateLength(), 0.6f);
    // Asks for the length of a state that is not the one playing.
    EXPECT_FLOAT_EQ(animator->LengthOf("Intro"), 1.0f);
}

TEST_F(AnimatorTest, TransitionsFollowBoolsAndExitTimes) {
    animator->SetBool("startidle", true);
    scene.Advance(0.5, FRAME);
    EXPECT_TRUE(animator->IsInState("Intro"));  // waits for its exit time
    // Completes the 1.0 s. The event at the very end and the transition fall due in the same
    // frame, and the event must not be lost to the state change.
    scene.Advance(0.5, FRAME);
    EXPECT_TRUE(animator->IsInState("Idle"));
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"EndIntro"}));  // the intro's last event still fired

    animator->Play("Jack2");
    // An exit time is a share of the clip's length: 1.0 means 0.6 s for Jack2, though it meant a
    // full second for Intro.
    scene.Advance(0.6, FRAME);  // exit time alone (no condition)
    EXPECT_TRUE(animator->IsInState("Idle"));

    animator->SetBool("leave", true);  // any-state, no exit time: at once
    // A single frame is enough, since a transition from Any with no exit time does not wait for
    // the clip of the state it leaves.
    scene.Step(FRAME);
    EXPECT_TRUE(animator->IsInState("Out"));
    scene.Advance(2, FRAME);
    EXPECT_TRUE(animator->IsInState("Out"));  // not re-entered while the bool holds
    EXPECT_TRUE(animator->GetBool("leave"));

    LogCapture log;
    // Setting a parameter that the controller does not declare is logged and otherwise ignored; it
    // does not create one, so reading it back gives false.
    animator->SetBool("nosuch", true);
    EXPECT_TRUE(log.Contains("no parameter \"nosuch\""));
    EXPECT_FALSE(animator->GetBool("nosuch"));
}

TEST_F(AnimatorTest, EndCallbackFiresOnceForANonLoopingState) {
    std::vector<std::string> ends;
    animator->onStateEnd.Subscribe(nullptr, [&](const std::string& s) { ends.push_back(s); });
    // Three times the intro's length. Unlike a looping state, which reports each pass, a state
    // that holds its last pose reports its end a single time.
    scene.Advance(3, FRAME);
    EXPECT_EQ(ends, (std::vector<std::string>{"Intro"}));
}

TEST_F(AnimatorTest, HandlerThatChangesStateDropsTheRestOfTheOldEvents) {
    // Both of Jack2's events are passed in one long frame; the first handler
    // leaves the state, so the second must not fire.
    receiver->also = [&](const AnimationEvent& e) {
        if (e.function == "ChangeTitle") animator->Play("Idle");
    };
    animator->Play("Jack2");
    // The step passes 0.2 and 0.4 s together. The 0.3 s left after ChangeTitle is not played into
    // Idle either, or its Bounce at 0.25 s would be in the journal.
    scene.Step(0.5);
    EXPECT_EQ(receiver->names, (std::vector<std::string>{"ChangeTitle"}));
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, ShowingAgainRestartsTheDefaultStateAndParameters) {
    animator->SetBool("startidle", true);
    scene.Advance(1.2, FRAME);
    ASSERT_TRUE(animator->IsInState("Idle"));
    anim->SetActive(false);
    scene.Advance(1, FRAME);
    anim->SetActive(true);
    // No frame is stepped between showing and these checks: activation itself goes back to the
    // default state, resets the bools to the document's values and writes the entry pose.
    EXPECT_TRUE(animator->IsInState("Intro"));
    EXPECT_FALSE(animator->GetBool("startidle"));
    EXPECT_EQ(title->rect.localScale, (Vec2{0, 0}));
}

TEST_F(AnimatorTest, KeepingStateOnHideResumesWhereItWas) {
    // With this set, hiding pauses the animator instead of resetting it; both the state's time and
    // the bools survive.
    animator->keepStateOnHide = true;
    animator->SetBool("startidle", true);
    scene.Advance(0.5, FRAME);
    anim->SetActive(false);
    scene.Advance(5, FRAME);  // paused while hidden
    anim->SetActive(true);
    EXPECT_TRUE(animator->IsInState("Intro"));
    EXPECT_NEAR(animator->StateTime(), 0.5, 0.02);
    EXPECT_TRUE(animator->GetBool("startidle"));
    // 0.5 s before hiding and 0.5 s now make up the exit time of 1.0. The 5 s spent hidden must
    // not count, and startidle must still be set for the move to Idle.
    scene.Advance(0.5, FRAME);
    EXPECT_TRUE(animator->IsInState("Idle"));
}

TEST_F(AnimatorTest, HiddenAnimatorDoesNotAdvance) {
    anim->SetActive(false);
    // Long enough to pass EndIntro at 1.0 s if the hidden animator were running.
    scene.Advance(2, FRAME);
    EXPECT_TRUE(receiver->names.empty());
}

TEST_F(AnimatorTest, CloneRunsOnItsOwn) {
    scene.Advance(0.5, FRAME);
    // Taken halfway through the intro, so a clone that copied the running time would show 0.5
    // instead of 0.
    Object* copy = anim->Clone();
    auto* copyAnimator = copy->GetComponent<Animator>();
    ASSERT_NE(copyAnimator, nullptr);
    EXPECT_TRUE(copyAnimator->IsInState("Intro"));
    EXPECT_FLOAT_EQ(copyAnimator->StateTime(), 0);  // fresh, not mid-intro
    // Normalised time 1 puts the copy at its end pose. Its tracks must find the Title under the
    // copy, leaving the original's Title where it was.
    copyAnimator->Play("Jack2", 0, 1);
    EXPECT_TRUE(animator->IsInState("Intro"));
    EXPECT_EQ(copy->Find("Title")->rect.anchoredPosition, (Vec2{30, 60}));
    EXPECT_EQ(title->rect.anchoredPosition, (Vec2{0, 0}));
}

TEST(AnimatorControllerTest, MalformedDocumentsNameWhatIsWrong) {
    struct Case {
        const char* doc;
        const char* error;
    };
    // Each document is valid JSON with a mistake in what it describes, paired with a piece of the
    // message expected for it.
    const Case cases[] = {
        {R"({"states": []})", "non-empty \"states\""},
        {R"({"states": [{"name": "A", "clip": "Nope"}]})", "state \"A\": unknown clip \"Nope\""},
        {R"({"clips": {"C": {"tracks": [{"property": "colour", "keys": [[0, 1]]}]}}, "states": [{"name": "A", "clip": "C"}]})",
         "clip \"C\": unknown property \"colour\""},
        {R"({"clips": {"C": {"tracks": [{"property": "position", "keys": [[0, 1]]}]}}, "states": [{"name": "A", "clip": "C"}]})",
         "[time, x, y]"},
        {R"({"states": [{"name": "A"}], "transitions": [{"from": "A", "to": "B", "exitTime": 1}]})", "unknown state \"B\""},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B", "when": {"go": true}}]})",
         "unknown parameter \"go\""},
        {R"({"states": [{"name": "A"}, {"name": "B"}], "transitions": [{"from": "A", "to": "B"}]})",
         "needs a condition or an exit time"},
        {R"({"parameters": {"speed": 2}, "states": [{"name": "A"}]})", "only true/false parameters"},
        {R"({"states": [{"name": "A"}], "default": "Z"})", "default state \"Z\""},
    };
    for (auto& c : cases) {
        // Adds the document to any failure message, so the case that failed can be told apart from
        // the others in the loop.
        SCOPED_TRACE(c.doc);
        std::string error;
        EXPECT_EQ(AnimatorController::FromJson(nlohmann::json::parse(c.doc), "t", &error), nullptr);
        // Only a part of the message is compared, so its wording around that part may change
        // without breaking the test.
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

TEST(AnimatorControllerTest, ClipLengthDefaultsToItsLastKeyOrEvent) {
    std::string error;
    // No length is given, and the keys are written in reverse order on purpose of the sorting
    // check below.
    auto ctl = AnimatorController::FromJson(nlohmann::json::parse(R"({
      "clips": {"C": {"tracks": [{"property": "alpha", "keys": [[0.8, 1], [0, 0]]}],
                      "events": [{"time": 1.25, "function": "Done"}]}},
      "states": [{"name": "A", "clip": "C"}]})"),
                                            "t", &error);
    ASSERT_TRUE(ctl) << error;
    const AnimationClip& clip = *ctl->states[0].clip;
    // The last key is at 0.8 s and the event at 1.25 s; the later of the two sets the length, so
    // the event can still be reached.
    EXPECT_FLOAT_EQ(clip.length, 1.25f);
    EXPECT_FLOAT_EQ(clip.tracks[0].keys[0].time, 0);  // keys sorted
    // Halfway between the keys (0, 0) and (0.8, 1), so 0.5. A property with a single value is read
    // from x.
    EXPECT_FLOAT_EQ(clip.tracks[0].Sample(0.4f).x, 0.5f);
}
