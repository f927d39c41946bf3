// The game screen's stretched buttons at a small, the default and a large
// phone: each is one smooth body from its top edge to its base, with no seam
// and no second copy of its top half. The frames are saved for a person to
// look at (build/.../game_size_<w>x<h>.png).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/image/PngFile.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/play/GameController.h"
#include "tests/game/screens/HeadlessClient.h"

namespace {
int Luma(uint32_t p) { return ((p & 0xFF) * 299 + ((p >> 8) & 0xFF) * 587 + ((p >> 16) & 0xFF) * 114) / 1000; }

// The largest step in brightness between two neighbouring pixels down one
// column of the button's body, 28 units in from its left edge (clear of its
// label and its rounded corners), from a quarter of its height to 70 %.
int LargestStepDown(const Pixels& shot, const Renderer& renderer, const Object& button) {
    const Rect w = RectMath::WorldRect(button);
    const RectF view = renderer.CanvasViewport();
    const float d = renderer.Density();
    const int x = static_cast<int>(view.x + (w.x + 28) * d);
    const int y0 = static_cast<int>(std::ceil(view.y + (w.y + w.height * 0.25f) * d));
    const int y1 = static_cast<int>(view.y + (w.y + w.height * 0.70f) * d);
    int largest = 0;
    for (int y = y0; y < y1; ++y) largest = std::max(largest, std::abs(Luma(shot.At(x, y + 1)) - Luma(shot.At(x, y))));
    return largest;
}
}  // namespace

TEST(GameScreenSizes, StretchedButtonsAreWholeAtEverySize) {
    struct Size { int width, height; };
    for (const Size size : {Size{360, 640}, Size{540, 960}, Size{1440, 2560}}) {
        const std::string name = "game_size_" + std::to_string(size.width) + "x" + std::to_string(size.height);
        HeadlessClient client(size.width, size.height);
        ASSERT_TRUE(client.Start({.game = 0, .betId = 0, .seed = 7}));
        client.app.RunFrames(3);
        const auto shot = LoadPng(client.Save(name));
        ASSERT_TRUE(shot) << name;
        ASSERT_EQ(shot->width, size.width);
        const GameController& gc = *GameController::instance;
        for (const Button* b : {gc.btnNext, gc.btnAutoScratch, gc.btnAdd, gc.btnSubtract, gc.btnHome}) {
            ASSERT_NE(b, nullptr);
            // the body's gradient changes a few levels a pixel; a seam or a repeated half jumps by far more
            EXPECT_LT(LargestStepDown(*shot, client.app.GetRenderer(), *b->Owner()), 40)
                << name << ": " << b->Owner()->Path();
        }
    }
}
