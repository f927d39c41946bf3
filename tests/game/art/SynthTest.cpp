#include "game/art/Synth.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace {
TEST(SynthTest, EveryGeneratedClipIsAudibleAndWithinRange) {
    for (auto name : Synth::Names()) {
        SCOPED_TRACE(std::string(name));
        auto clip = Synth::Make(name);
        ASSERT_TRUE(clip);
        EXPECT_GT(clip->Duration(), 0.03);
        EXPECT_LT(clip->Duration(), 25.0);
        int peak = 0;
        for (int16_t s : clip->samples) peak = std::max(peak, std::abs(static_cast<int>(s)));
        EXPECT_NEAR(peak, 0.8 * 32767, 2);
    }
    // Loops start and end quietly, so the seam does not click.
    for (auto name : {"Scratch", "CelebrationLoop"}) {
        auto clip = Synth::Make(name);
        EXPECT_LT(std::abs(clip->samples.front()), 2000) << name;
        EXPECT_LT(std::abs(clip->samples.back()), 4000) << name;
    }
    // The music's seam is a step like any other: no larger than the largest
    // step inside the loop, and the loop holds whole bars.
    for (auto name : {"GameMusic", "LobbyMusic"}) {
        auto clip = Synth::Make(name);
        const auto& s = clip->samples;
        int largest = 0;
        for (size_t i = 1; i < s.size(); ++i) largest = std::max(largest, std::abs(s[i] - s[i - 1]));
        EXPECT_LE(std::abs(s.front() - s.back()), largest) << name;
        EXPECT_GT(clip->Duration(), 15.0) << name;
    }
    EXPECT_EQ(Synth::Make("Nope"), nullptr);
}
}  // namespace
