// The per-address limiter on a clock moved by hand.
#include <gtest/gtest.h>

#include "backend/http/RateLimiter.h"

using backend::http::RateLimiter;

namespace {

class RateLimiterTest : public testing::Test {
protected:
    // Moves only the fake time: the limiter's clock lambda reads seconds through this, so the next
    // Take sees the new value without any real waiting.
    void Advance(int by) { seconds += by; }
    int seconds = 0;
    // A burst of 3, then one turn every 5 s.
    RateLimiter limiter{3, 12, [this] { return std::chrono::steady_clock::time_point() + std::chrono::seconds(seconds); }};
};

TEST_F(RateLimiterTest, ABurstThenTheRefillRateAndTheWaitToTheNextTurn) {
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, limiter.Take("a")) << i;
    // The burst is spent and 12 turns a minute means one per 60 / 12 = 5 s.
    EXPECT_EQ(5, limiter.Take("a"));
    Advance(4);
    EXPECT_EQ(1, limiter.Take("a")) << "a refused try costs no turn";
    Advance(1);
    EXPECT_EQ(0, limiter.Take("a"));
    EXPECT_EQ(5, limiter.Take("a"));
    EXPECT_EQ(0, limiter.Take("b")) << "each address has its own turns";
}

TEST_F(RateLimiterTest, ALongPauseRefillsNoMoreThanTheBurst) {
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, limiter.Take("a"));
    // 3600 s at one turn per 5 s would earn 720 turns, yet just the burst of 3 may be waiting.
    Advance(3600);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(0, limiter.Take("a")) << i;
    EXPECT_GT(limiter.Take("a"), 0);
}

}  // namespace
