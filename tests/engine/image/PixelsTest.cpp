// The record of what changed in a picture, which renderers trust to upload
// only part of it: it must never claim less than what changed.
#include "engine/image/Pixels.h"

#include <gtest/gtest.h>

namespace {
bool Same(const RectI& a, const RectI& b) { return a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1; }

TEST(PixelsTest, ChangedSinceIsTheUnionOfTheTouchesOrTheWholePicture) {
    const RectI whole{0, 0, 100, 50};
    struct Case {
        const char* what;
        int touches;            // Touch({i, i, i + 10, i + 5}) for i in 0 .. touches-1, after `seen`
        bool wholeTouch;        // then one Touch() of everything
        bool versionSetByHand;  // then version bumped without Touch
        RectI expected;
    };
    const Case cases[] = {
        {"nothing since", 0, false, false, {}},
        {"one box", 1, false, false, {0, 0, 10, 5}},
        {"boxes across versions join", 3, false, false, {0, 0, 12, 7}},
        {"as many as are kept", 8, false, false, {0, 0, 17, 12}},
        {"more than are kept", 9, false, false, whole},
        {"a whole touch", 2, true, false, whole},
        {"a version set by hand", 1, false, true, whole},
    };
    for (const Case& c : cases) {
        Pixels p(100, 50);
        p.Touch({5, 5, 6, 6});
        const uint64_t seen = p.version;
        for (int i = 0; i < c.touches; ++i) p.Touch({i, i, i + 10, i + 5});
        if (c.wholeTouch) p.Touch();
        if (c.versionSetByHand) ++p.version;
        EXPECT_TRUE(Same(p.ChangedSince(seen), c.expected)) << c.what;
    }
    // boxes are cut to the picture
    Pixels p(100, 50);
    const uint64_t seen = p.version;
    p.Touch({-20, 40, 130, 90});
    EXPECT_TRUE(Same(p.ChangedSince(seen), {0, 40, 100, 50}));
    EXPECT_TRUE(Same(p.ChangedSince(0), whole));  // older than anything kept
}
}  // namespace
