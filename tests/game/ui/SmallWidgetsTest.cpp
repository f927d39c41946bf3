// The touch reporter, the random idle animation and the studio page links.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/device/Device.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/RectMath.h"
#include "game/ui/AnimationRandomDelay.h"
#include "game/ui/Terms.h"
#include "game/ui/TouchListener.h"

namespace {

// Drives three small UI parts on scenes whose clock moves only when a test advances it, so waits
// and polls come due at known moments. The helper structs build a scene with one component under
// test; a test then feeds it pointer events, a seed or button presses, advances the clock and
// compares what was recorded. Some state is shared beyond one test: the generator behind the
// random waits, which is seeded before the element is shown, and the studio address and URL
// handler, which are put back at the end.
constexpr double FRAME = 1.0 / 60;

struct TouchBoard {
    Scene scene{std::make_unique<ManualTimeSource>()};
    InputSystem input{scene};
    Object* canvas = nullptr;
    Object* board = nullptr;
    TouchListener* listener = nullptr;
    std::vector<std::pair<int, int>> points;

    // The listener is subscribed to before the first advance, so no report can be missed. The
    // numbers it reports are relative to the board's pivot, not to the canvas corner.
    TouchBoard() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        board = canvas->AddChild("Board");  // centred: its pivot sits at (540, 960)
        board->rect.sizeDelta = {400, 400};
        listener = board->AddComponent<TouchListener>();
        listener->OnTouch.Subscribe(this, [this](int x, int y) { points.emplace_back(x, y); });
        scene.Advance(FRAME, FRAME);  // first run: polling starts
    }
    // Takes one step exactly as long as the polling interval, so a finger held down gives one
    // report per call.
    void Poll() { scene.Advance(TouchListener::UPDATE_TIME, TouchListener::UPDATE_TIME); }
};

using Points = std::vector<std::pair<int, int>>;

TEST(TouchListener, ReportsEveryFingerInTouchOrderTruncatedTowardsZero) {
    TouchBoard t;
    // The offsets from the pivot are -3.7 and 12.9, reported as -3 and 12. Rounding down would
    // give -4 for the first, so the negative value is what tells truncation apart.
    t.input.Dispatch(PointerEvent::Down({540 - 3.7f, 960 + 12.9f}, 1, PointerKind::Touch));
    // 700 - 540 = 160 and 800 - 960 = -160. This finger went down second and so must come second
    // in the list.
    t.input.Dispatch(PointerEvent::Down({700, 800}, 2, PointerKind::Touch));
    t.Poll();
    EXPECT_EQ(t.points, (Points{{-3, 12}, {160, -160}})) << "two fingers, two reports in one poll";

    t.points.clear();
    t.input.Dispatch(PointerEvent::Up({540 - 3.7f, 960 + 12.9f}, 1, PointerKind::Touch));
    t.input.Dispatch(PointerEvent::Up({700, 800}, 2, PointerKind::Touch));
    t.Poll();
    EXPECT_TRUE(t.points.empty()) << "nothing held, nothing reported";
}

TEST(TouchListener, ReportsTheHeldMouseAndStopsForGoodWhenHidden) {
    TouchBoard t;
    // No touch kind is given here, so this is the mouse. 550.9 - 540 = 10.9 becomes 10, and 940 -
    // 960 = -20. The pointer does not move between the polls, yet each poll reports it again.
    t.input.Dispatch(PointerEvent::Down({550.9f, 940}, 0));
    t.Poll();
    t.Poll();
    EXPECT_EQ(t.points, (Points{{10, -20}, {10, -20}}));

    t.points.clear();
    // The mouse is never released, so the silence after the board is shown again comes from the
    // polling having ended, not from a lack of input.
    t.board->SetActive(false);
    t.Poll();
    t.board->SetActive(true);
    t.Poll();
    t.Poll();
    EXPECT_TRUE(t.points.empty());
}

// An element with an idle animation whose controller only holds the flag.
struct Idle {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* element = nullptr;
    Animator* animator = nullptr;
    AnimationRandomDelay* delay = nullptr;

    explicit Idle(bool keepStateOnHide = false) {
        // The single state has no transitions or clip, so nothing in the controller changes the
        // flag; its changes come from the delay component.
        auto controller = AnimatorController::FromJson(
            nlohmann::json::parse(R"({"parameters": {"PlayAnim": false}, "states": [{"name": "Rest"}], "default": "Rest"})"),
            "test", nullptr);
        element = scene.CreateObject("Star");
        // Hidden before the components are added, so that the first wait begins when the test
        // shows the element and can be timed from there.
        element->SetActive(false);
        animator = element->AddComponent<Animator>(controller);
        // When true, the flag outlives hiding and showing, which the last of the idle tests
        // depends on.
        animator->keepStateOnHide = keepStateOnHide;
        delay = element->AddComponent<AnimationRandomDelay>();
    }
    bool Playing() const { return animator->GetBool(AnimationRandomDelay::PARAMETER); }
    void Advance(double seconds) { scene.Advance(seconds, FRAME); }
    // Repeats the component's draws on a separate generator with the same seed, leaving the shared
    // one untouched. It must use the same range and call as the component: skip = 0 gives the
    // first wait, skip = 1 the second.
    static float NextDraw(uint64_t seed, int skip = 0) {  // what the waits' generator will give
        Random r(seed);
        for (int i = 0; i < skip; ++i) r.RandReal(AnimationRandomDelay::MIN_WAIT, AnimationRandomDelay::MAX_WAIT);
        return r.RandReal(AnimationRandomDelay::MIN_WAIT, AnimationRandomDelay::MAX_WAIT);
    }
};

TEST(AnimationRandomDelay, PlaysAfterARandomWaitAndWaitsAgainAfterTheAnimation) {
    // Seeding has to come before the element is shown, because showing it draws the first wait.
    AnimationRandomDelay::Draws().Seed(11);
    const float first = Idle::NextDraw(11), second = Idle::NextDraw(11, 1);
    Idle idle;
    idle.element->SetActive(true);
    // Stops 0.1 s short of the wait, then goes 0.1 s past it, so the flag is pinned to the drawn
    // length within a narrow window.
    idle.Advance(first - 0.1);
    EXPECT_FALSE(idle.Playing());
    idle.Advance(0.2);
    ASSERT_TRUE(idle.Playing());
    idle.Advance(30);
    EXPECT_TRUE(idle.Playing()) << "no new wait while the animation plays";

    // The second wait counts from this call, not from the moment the animation began.
    idle.delay->EndAnimation();
    idle.Advance(second - 0.1);
    EXPECT_FALSE(idle.Playing());
    idle.Advance(0.2);
    EXPECT_TRUE(idle.Playing());
}

TEST(AnimationRandomDelay, ShowingAgainStartsANewWait) {
    AnimationRandomDelay::Draws().Seed(5);
    const float first = Idle::NextDraw(5), second = Idle::NextDraw(5, 1);
    Idle idle;
    idle.element->SetActive(true);
    idle.Advance(2);
    idle.element->SetActive(false);
    idle.element->SetActive(true);  // the old wait is gone
    // The first wait would end at time first, the new one at 2 + second. The test can only tell
    // them apart if the new one ends clearly later.
    ASSERT_GT(2 + second, first + 0.3) << "pick a seed whose second wait ends later";
    // Brings the clock to first + 0.1, just past the end of the dropped wait. With waits of 8 and
    // 12, say, this advances 6.1 s to time 8.1, where nothing may play yet.
    idle.Advance(first - 2 + 0.1);
    EXPECT_FALSE(idle.Playing());
    // Brings the time since the second showing to second + 0.1. With the same 8 and 12 it advances
    // 6 s, to 12.1 s after that showing.
    idle.Advance(second - (first - 2 + 0.1) + 0.1);
    EXPECT_TRUE(idle.Playing());
}

TEST(AnimationRandomDelay, ShownAgainWhilePlayingItWaitsForTheEnd) {
    AnimationRandomDelay::Draws().Seed(5);
    Idle idle(/*keepStateOnHide=*/true);
    idle.element->SetActive(true);
    idle.Advance(21);
    ASSERT_TRUE(idle.Playing());
    // The kept flag is still set when the element returns, so the component must neither clear it
    // nor start a new wait.
    idle.element->SetActive(false);
    idle.element->SetActive(true);
    idle.Advance(25);
    EXPECT_TRUE(idle.Playing());
    // Ends the animation by the event's function name instead of a direct call; the true result
    // says that the component handled it.
    AnimationEvent end;
    end.function = "EndAnimation";
    EXPECT_TRUE(idle.delay->OnAnimationEvent(end));
    EXPECT_FALSE(idle.Playing());
}

TEST(Terms, OpensTheTwoStudioPagesFromTheirButtons) {
    std::vector<std::string> opened;
    Device::SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
    // The address is static and outlives the test, so the old value is kept for the end.
    const std::string keep = Terms::studio;
    // The trailing slash must not be doubled: the expected addresses have a single one before
    // docs.
    Terms::studio = "https://studio.test/";

    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* links = scene.CreateObject("Links");
    for (const char* name : {"BtnTerms", "BtnPrivacy"}) links->AddChild(name)->AddComponent<Button>();
    auto* terms = links->AddComponent<Terms>();
    terms->termsPath = "BtnTerms";
    terms->privacyPath = "BtnPrivacy";
    scene.Advance(FRAME, FRAME);
    links->Find("BtnPrivacy")->GetComponent<Button>()->Press();
    links->Find("BtnTerms")->GetComponent<Button>()->Press();
    EXPECT_EQ(opened, (std::vector<std::string>{"https://studio.test/docs/veltrosa_privacypolicy.html",
                                                "https://studio.test/docs/veltrosa_terms.html"}));

    // A double tap opens the page once; a press after the pause opens it again, another page at once.
    Button* termsButton = links->Find("BtnTerms")->GetComponent<Button>();
    // Lets the pause since the first terms press run out, with one frame to spare, so the next
    // press counts as new.
    scene.Advance(Terms::REPEAT_TAP + FRAME, FRAME);
    termsButton->Press();
    scene.Advance(0.1, FRAME);
    termsButton->Press();
    EXPECT_EQ(opened.size(), 3u) << "two taps 0.1 s apart open the terms once";
    // The pause is kept for each page apart: this press follows a terms tap directly and still
    // opens, taking the count from 3 to 4.
    links->Find("BtnPrivacy")->GetComponent<Button>()->Press();
    EXPECT_EQ(opened.size(), 4u);
    scene.Advance(Terms::REPEAT_TAP + FRAME, FRAME);
    termsButton->Press();
    EXPECT_EQ(opened.size(), 5u);

    Terms::studio = "file:///etc";  // a setting that is no web page opens nothing
    // With the pause over, the refusal below can only come from the address.
    scene.Advance(Terms::REPEAT_TAP + FRAME, FRAME);
    EXPECT_FALSE(terms->OpenTermsOfService());
    EXPECT_EQ(opened.size(), 5u);

    Terms::studio = keep;
    // The handler holds a reference to the local list, so it must be removed before the test
    // returns.
    Device::SetUrlHandler({});
}

}  // namespace
