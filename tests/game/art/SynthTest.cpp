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
        EXPECT_LT(clip->Duration(), 10.0);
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
    EXPECT_EQ(Synth::Make("Nope"), nullptr);
}
}  // namespace
