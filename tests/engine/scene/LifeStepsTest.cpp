/*
 * Drives a Scene by hand and reads back which hooks its components receive, and in what order.
 * Probes write into one journal held by the fixture, and the order tests compare that list as a
 * whole, so a missing, extra or swapped hook fails them. Create, show and hide run at once, inside
 * the call that causes them; start, frames, fixed steps and the carrying out of Destroy wait for
 * Step or Advance. Timers, routines, clones, singletons and changes made during a frame are tested
 * on the same footing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/scene/Singleton.h"

namespace {
// Writes every hook it receives into a shared journal, tagged with its label.
struct Probe : Component {
    // Borrowed, and written to as late as OnDestroy, so it must outlive the probe. A clone takes
    // over this pointer and the label, and so logs to the same list under the same tag.
    std::vector<std::string>* journal = nullptr;
    std::string label;
    int frames = 0, fixedSteps = 0;

    Probe(std::vector<std::string>* j, std::string l) : journal(j), label(std::move(l)) {}
    void Log(const char* hook) { journal->push_back(label + ":" + hook); }
    void OnCreate() override { Log("create"); }
    void OnStart() override { Log("start"); }
    void OnShow() override { Log("show"); }
    void OnHide() override { Log("hide"); }
    void OnFrame(float) override {
        // Only the first frame is logged, so the expected lists do not depend on how many frames a
        // test steps through; the counter still sees them all.
        if (frames++ == 0) Log("frame");
    }
    void OnFixedStep() override { ++fixedSteps; }
    void OnDestroy() override { Log("destroy"); }
};

struct SceneTest : testing::Test {
    std::vector<std::string> journal;  // outlives the scene: teardown still writes to it
    // Must stay declared after the journal: members are destroyed in reverse order, so the scene
    // goes first.
    Scene scene{std::make_unique<ManualTimeSource>()};
};
}  // namespace

TEST_F(SceneTest, HooksRunCreatedShownStartedThenFrames) {
    auto* probe = scene.CreateObject("A")->AddComponent<Probe>(&journal, "a");
    EXPECT_EQ(journal, (std::vector<std::string>{"a:create", "a:show"}));
    scene.Step(1.0 / 60);
    EXPECT_EQ(journal, (std::vector<std::string>{"a:create", "a:show", "a:start", "a:frame"}));
    EXPECT_TRUE(probe->IsStarted());
}

// What counts is the object's own flag together with those of its ancestors; a hook runs only when
// that combined result changes.
TEST_F(SceneTest, AncestorActivityShowsAndHidesTheSubtree) {
    Object* parent = scene.CreateObject("P");
    Object* child = parent->AddChild("C");
    child->AddComponent<Probe>(&journal, "c");
    scene.Step(0.016);
    journal.clear();

    parent->SetActive(false);
    child->SetActive(false);  // already hidden through the parent: no second hide
    parent->SetActive(true);  // child still inactive itself: stays hidden
    EXPECT_EQ(journal, (std::vector<std::string>{"c:hide"}));
    child->SetActive(true);
    EXPECT_EQ(journal, (std::vector<std::string>{"c:hide", "c:show"}));
}

TEST_F(SceneTest, InactiveComponentsDoNotStartOrRunUntilShown) {
    Object* o = scene.CreateObject("Hidden");
    o->SetActive(false);
    auto* probe = o->AddComponent<Probe>(&journal, "h");
    scene.Advance(0.5);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:create"}));
    EXPECT_EQ(probe->frames, 0);
    o->SetActive(true);
    scene.Step(0.016);
    EXPECT_EQ(journal, (std::vector<std::string>{"h:create", "h:show", "h:start", "h:frame"}));
}

TEST_F(SceneTest, FixedStepsFollowGameTime) {
    auto* probe = scene.CreateObject("A")->AddComponent<Probe>(&journal, "a");
    scene.Step(0.05);  // 2 whole steps, 0.01 carried
    EXPECT_EQ(probe->fixedSteps, 2);
    scene.Step(0.01);  // carried 0.01 + 0.01 = one more
    EXPECT_EQ(probe->fixedSteps, 3);
    // Ten frames of 0.1 with 5 fixed steps of 0.02 in each: 3 + 50 = 53.
    scene.Advance(1.0, 0.1);
    EXPECT_EQ(probe->fixedSteps, 53);
}

TEST_F(SceneTest, DestroyIsDeferredToTheEndOfTheFrameChildrenFirst) {
    Object* parent = scene.CreateObject("P");
    parent->AddComponent<Probe>(&journal, "p");
    parent->AddChild("C")->AddComponent<Probe>(&journal, "c");
    scene.Step(0.016);
    journal.clear();

    parent->Destroy();
    EXPECT_EQ(scene.Find("P"), nullptr);  // no longer found by path
    EXPECT_TRUE(journal.empty());         // but nothing has run yet
    scene.Step(0.016);
    // Hiding goes from parent to child, destroying from child to parent, so a child's OnDestroy
    // runs before its parent's.
    EXPECT_EQ(journal, (std::vector<std::string>{"p:hide", "c:hide", "c:destroy", "p:destroy"}));
    EXPECT_EQ(scene.Root().ChildCount(), 0u);
}

TEST_F(SceneTest, CloneCopiesTheTreeAndCreatesBeforeShowing) {
    Object* tmpl = scene.CreateObject("Row");
    tmpl->SetActive(false);
    tmpl->AddComponent<Probe>(&journal, "row");
    tmpl->AddChild("Label")->AddComponent<Probe>(&journal, "label");
    tmpl->rect.sizeDelta = {300, 80};
    journal.clear();

    Object* copy = tmpl->Clone();
    copy->SetActive(true);
    ASSERT_NE(copy->Find("Label"), nullptr);
    EXPECT_EQ(copy->rect.sizeDelta, (Vec2{300, 80}));
    // The whole copy is created before any of it is shown, so a show hook can count on every
    // component of the tree having had its create.
    EXPECT_EQ(journal, (std::vector<std::string>{"row:create", "label:create", "row:show", "label:show"}));
    // The template and its copy: cloned without a parent given, the copy lands beside the
    // template.
    EXPECT_EQ(scene.Root().ChildCount(), 2u);
}

TEST_F(SceneTest, ComponentTimersAndRoutinesEndWithTheirOwner) {
    Object* o = scene.CreateObject("A");
    auto* probe = o->AddComponent<Probe>(&journal, "a");
    int fired = 0, resumed = 0;
    probe->InvokeRepeating(0.1, 0.1, [&] { ++fired; });
    // The lambda is a temporary that is gone after this statement while the routine lives on, so a
    // capture would dangle. The counter is passed as a parameter instead, which the coroutine
    // keeps in its own frame.
    probe->StartRoutine([](int& r) -> Routine {
        for (;;) {
            co_await Wait(0.1);
            ++r;
        }
    }(resumed));
    // Seven frames of 0.05 pass 0.1, 0.2 and 0.3, hence 3 of each; the single step after Destroy
    // reaches 0.4 and gives the fourth.
    scene.Advance(0.35, 0.05);
    EXPECT_EQ(fired, 3);
    EXPECT_EQ(resumed, 3);

    o->Destroy();
    scene.Step(0.05);  // the destroying frame still runs its timers and routines
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(resumed, 4);
    scene.Advance(1.0, 0.05);
    EXPECT_EQ(fired, 4);
    EXPECT_EQ(resumed, 4);
    // The entries are really removed, not merely kept from firing.
    EXPECT_EQ(scene.GetTimers().Count(), 0u);
    EXPECT_EQ(scene.GetRoutines().Count(), 0u);
}

TEST_F(SceneTest, HidingStopsRoutinesButNotTimers) {
    Object* o = scene.CreateObject("A");
    auto* probe = o->AddComponent<Probe>(&journal, "a");
    int fired = 0, resumed = 0;
    probe->Invoke(0.2, [&] { ++fired; });
    probe->StartRoutine([](int& r) -> Routine {
        co_await Wait(0.2);
        ++r;
    }(resumed));
    // A timer lasts as long as its component, a routine only as long as the component is shown.
    // Both were due at 0.2, well within the 0.5 that follows.
    o->SetActive(false);
    scene.Advance(0.5);
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(resumed, 0);
}

namespace {
struct Manager : Singleton<Manager> {
    // Tells whether OnCreate reached this instance: 1 for the one that holds the slot, 0 for a
    // duplicate.
    int created = 0;
    void OnCreate() override { ++created; }
};
}  // namespace

TEST_F(SceneTest, SecondSingletonDestroysItsOwnObject) {
    Object* first = scene.CreateObject("First");
    auto* m1 = first->AddComponent<Manager>();
    Object* second = scene.CreateObject("Second");
    second->AddComponent<Probe>(&journal, "other");
    // The duplicate's object is only marked for destruction here, so m2 can still be read until
    // the next Step.
    auto* m2 = second->AddComponent<Manager>();

    EXPECT_EQ(Manager::instance, m1);
    EXPECT_EQ(m1->created, 1);
    EXPECT_EQ(m2->created, 0);  // a duplicate runs no life steps
    scene.Step(0.016);
    EXPECT_EQ(scene.Find("Second"), nullptr);
    EXPECT_EQ(Manager::instance, m1);

    first->Destroy();
    scene.Step(0.016);
    EXPECT_EQ(Manager::instance, nullptr);  // the slot is free for the next scene
}

TEST_F(SceneTest, ChangesDuringAFrameAreSafe) {
    // A component that, in its frame, destroys a sibling object and spawns another.
    struct Churn : Component {
        Object* victim = nullptr;
        std::vector<std::string>* journal = nullptr;
        void OnFrame(float) override {
            if (victim) {
                victim->Destroy();
                // Cleared so that this happens in the first frame only; in the second the victim
                // is already destroyed.
                victim = nullptr;
                Owner()->AddChild("Spawned")->AddComponent<Probe>(journal, "spawned");
            }
        }
    };
    Object* victim = scene.CreateObject("Victim");
    victim->AddComponent<Probe>(&journal, "victim");
    auto* churn = scene.CreateObject("Churn")->AddComponent<Churn>();
    churn->victim = victim;
    churn->journal = &journal;
    scene.Step(0.016);
    // The object spawned during the first frame must have started by the end of this one, and the
    // count of 1 below also rules out a second start.
    scene.Step(0.016);
    EXPECT_NE(scene.Find("Churn/Spawned"), nullptr);
    EXPECT_EQ(scene.Find("Victim"), nullptr);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "spawned:start"), 1);
}
