/*
 * Drives coroutines, and work posted from another thread, through a Scene with a manual clock that
 * the tests move by Step and Advance. The routines append to a log, which shows how far they got
 * after a given amount of game time. Starting a routine runs it at once up to its first wait.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"

#include <thread>

namespace {
Routine Child(std::vector<std::string>& log) {
    log.push_back("child start");
    co_await Wait(0.5);
    log.push_back("child end");
}

Routine Parent(std::vector<std::string>& log) {
    log.push_back("parent start");
    co_await NextFrame();
    log.push_back("next frame");
    co_await Child(log);
    log.push_back("parent end");
}
}  // namespace

TEST(RoutineTest, RunsUntilFirstWaitThenResumesOnGameTime) {
    Scene scene(std::make_unique<ManualTimeSource>());
    std::vector<std::string> log;
    auto h = scene.GetRoutines().Start(Parent(log));
    EXPECT_EQ(log, (std::vector<std::string>{"parent start"}));
    scene.Step(0.1);
    EXPECT_EQ(log, (std::vector<std::string>{"parent start", "next frame", "child start"}));
    scene.Advance(0.39, 0.13);
    EXPECT_EQ(log.size(), 3u);  // 0.39 of the 0.5 s wait
    // 0.39 + 0.11 completes the 0.5 s wait. The child ends and its parent resumes within this same
    // step.
    scene.Step(0.11);
    EXPECT_EQ(log.back(), "parent end");
    EXPECT_FALSE(scene.GetRoutines().IsRunning(h));
}

TEST(RoutineTest, StopDestroysTheWholeChain) {
    Scene scene(std::make_unique<ManualTimeSource>());
    std::vector<std::string> log;
    auto h = scene.GetRoutines().Start(Parent(log));
    scene.Step(0.1);  // now inside Child's wait
    EXPECT_TRUE(scene.GetRoutines().Stop(h));
    scene.Advance(2);
    EXPECT_EQ(log.back(), "child start");
    EXPECT_EQ(scene.GetRoutines().Count(), 0u);
}

TEST(RoutineTest, WaitStartedMidFrameCountsFromThatFrame) {
    Scene scene(std::make_unique<ManualTimeSource>());
    scene.Advance(1.0, 0.1);
    bool done = false;
    // The flag is a parameter, not a capture: the lambda object dies at the end of this statement,
    // while the coroutine frame keeps its own copy of the parameter, here a reference to done.
    scene.GetRoutines().Start([](bool& d) -> Routine {
        co_await Wait(0.3);
        d = true;
    }(done));
    // The wait began at 1.0, so at 1.2 only 0.2 of its 0.3 s has passed.
    scene.Advance(0.2, 0.1);
    EXPECT_FALSE(done);
    scene.Step(0.1);
    EXPECT_TRUE(done);
}

TEST(MainThreadTest, PostedWorkRunsOnTheNextFrameInOrder) {
    Scene scene(std::make_unique<ManualTimeSource>());
    std::vector<int> order;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i) MainThread::Post([&order, i] { order.push_back(i); });
    });
    worker.join();
    EXPECT_TRUE(order.empty());
    scene.Step(0.016);
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2}));
}
