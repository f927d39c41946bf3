/*
 * Feeds absolute times to Timers::Tick and counts callbacks, with no scene or real clock involved.
 * The cases cover carried overshoot, cancelling by handle or owner, and callbacks that add or
 * cancel timers while a tick is running.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/time/Timers.h"

TEST(TimersTest, RepeatingTimerKeepsItsOvershoot) {
    Timers timers;
    std::vector<double> firedAt;
    double now = 0;
    timers.Every(1.0, 1.0, [&] { firedAt.push_back(now); });
    // Frames of 0.3 s: fires at 1.2, 2.1, 3.0 (overshoot carried), not 1.2, 2.4, 3.6.
    for (int i = 0; i < 10; ++i) {
        now += 0.3;
        timers.Tick(now);
    }
    ASSERT_EQ(firedAt.size(), 3u);
    EXPECT_NEAR(firedAt[0], 1.2, 1e-9);
    EXPECT_NEAR(firedAt[1], 2.1, 1e-9);
    EXPECT_NEAR(firedAt[2], 3.0, 1e-9);
}

TEST(TimersTest, CancelByHandleAndByOwner) {
    Timers timers;
    int a = 0, b = 0, c = 0;
    int ownerA = 0, ownerB = 0;
    auto h = timers.After(1, [&] { ++a; }, &ownerA);
    timers.Every(0.5, 0.5, [&] { ++b; }, &ownerA);
    timers.After(1, [&] { ++c; }, &ownerB);
    EXPECT_TRUE(timers.IsPending(h));
    EXPECT_TRUE(timers.Cancel(h));
    EXPECT_FALSE(timers.Cancel(h));
    timers.Tick(0.5);
    // The repeating timer has fired once by now, at 0.5. Dropping its owner keeps b at 1, while
    // the timer of ownerB still fires in the next tick.
    timers.CancelOwner(&ownerA);
    timers.Tick(2);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 1);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(timers.Count(), 0u);
}

TEST(TimersTest, TimerAddedFromACallbackStartsOnTheNextTick) {
    Timers timers;
    int inner = 0;
    timers.After(1, [&] { timers.After(0, [&] { ++inner; }); });
    timers.Tick(1);
    EXPECT_EQ(inner, 0);
    timers.Tick(1.01);
    EXPECT_EQ(inner, 1);
}

TEST(TimersTest, CallbackMayCancelItsOwnRepeatingTimer) {
    Timers timers;
    int fires = 0;
    // Declared before the call because the callback captures it by reference and must see the
    // handle that Every returns.
    Timers::Handle h = 0;
    h = timers.Every(0.1, 0.1, [&] {
        if (++fires == 2) timers.Cancel(h);
    });
    timers.Tick(10);  // one huge frame: fires until it cancels itself
    EXPECT_EQ(fires, 2);
    EXPECT_FALSE(timers.IsPending(h));
}
