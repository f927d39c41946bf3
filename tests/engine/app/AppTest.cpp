#include "engine/app/App.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/image/PngFile.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/time/MainThread.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/Text.h"

namespace {
// A headless run: fixed frames, pointer events routed, the last frame saved, exit hooks called.
TEST(AppTest, HeadlessRunDrawsRoutesAndSavesTheLastFrame) {
    AppOptions o;
    o.headless = true;
    o.width = 270;
    o.height = 480;
    o.frames = 5;
    o.screenshot = std::string(SCRATCH_BINARY_DIR) + "/app_test.png";
    std::filesystem::remove(o.screenshot);
    // the art the app is given: an 80-unit green button that keeps a 20-unit border when stretched
    std::vector<float> drawnFor;
    o.drawArt = [&drawnFor](Assets& assets, float density) {
        drawnFor.push_back(density);
        const int side = static_cast<int>(std::lround(80 * density));
        const float border = 20 * density;  // sprite pixels
        auto pixels = std::make_shared<Pixels>(side, side, Pixels::Pack(40, 200, 60, 255));
        assets.AddToAtlas("uiAtlas", Sprite{"Button_Green", pixels, 1 / density, {border, border, border, border}});
        return DrawnArt{1, 0.001};
    };
    App app(o);
    ASSERT_TRUE(app.Start());
    EXPECT_FLOAT_EQ(app.GetRenderer().Density(), 0.25f);
    EXPECT_EQ(drawnFor, std::vector<float>{0.25f});  // drawn once, for the screen's density
    EXPECT_EQ(Assets::Get().Density(), 0.25f);
    EXPECT_EQ(app.ArtReport().sprites, 1);

    Object* button = app.CanvasRoot().AddChild("Play");
    button->rect.sizeDelta = {400, 160};
    button->AddComponent<Image>()->sprite = "uiAtlas/Button_Green";
    int clicks = 0;
    button->AddComponent<Button>()->onClick.Subscribe(nullptr, [&clicks] { ++clicks; });
    auto* label = app.CanvasRoot().AddChild("Label")->AddComponent<Text>();
    label->SetText("Play");
    label->SetFontSize(80);
    label->raycastTarget = false;  // else the label on top would take the press
    // the real fonts measure text once the app has started
    EXPECT_NEAR(label->PreferredSize().x, MeasureText({TextSpan{"Play", {}, 0, false, {}}}, StyleOf(*label, 0)).x, 0.5f);

    app.Input().Feed(PointerEvent::Down({540, 960}));
    app.Input().Feed(PointerEvent::Up({540, 960}));
    bool exited = false, first = false;
    app.onFirstFrame = [&first] { first = true; };
    app.onExit = [&exited] { exited = true; };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.FramesRun(), 5);
    EXPECT_EQ(drawnFor.size(), 1u);  // not drawn again while the density holds
    EXPECT_TRUE(first);
    EXPECT_TRUE(exited);
    EXPECT_EQ(clicks, 1);
    EXPECT_GE(app.LastDrawList().quads.size(), 10u);  // the sliced button (9) and the label
    EXPECT_GT(app.SecondsToFirstFrame(), 0);
    auto shot = LoadPng(o.screenshot);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->width, 270);
    // the button's green shows in the middle of the frame
    const uint32_t mid = shot->At(135, 230);
    EXPECT_GT((mid >> 8) & 0xFF, (mid & 0xFF) + 40) << std::hex << mid;
    // canvas -> window points, headless: output pixels
    const Vec2 w = app.CanvasToWindow({1080, 1920});
    EXPECT_NEAR(w.x, 270, 0.01);
    EXPECT_NEAR(w.y, 480, 0.01);
    Assets::Get().Clear();
}

// Pacing by need: a still screen presents nothing new and may sleep until its
// next timer; anything that moves (a tween, a routine on NextFrame, a post
// from another thread, a changed picture) keeps frames coming.
TEST(AppTest, StillScreenPresentsNothingAndSleepsUntilSomethingIsDue) {
    AppOptions o;
    o.headless = true;
    o.width = 135;
    o.height = 240;
    App app(o);
    ASSERT_TRUE(app.Start());
    auto& headless = dynamic_cast<HeadlessRenderer&>(app.GetRenderer());
    Object* box = app.CanvasRoot().AddChild("Box");
    box->rect.sizeDelta = {200, 200};
    auto* image = box->AddComponent<Image>();
    image->color = Color::Rgb(0x2080F0);

    app.RunFrames(1);
    EXPECT_EQ(app.FramesPresented(), 1);
    app.RunFrames(10);
    EXPECT_EQ(app.FramesPresented(), 1);           // nothing changed: nothing new drawn
    EXPECT_EQ(headless.FramesRendered(), 1);
    EXPECT_DOUBLE_EQ(app.IdleSeconds(), Scene::MAX_FRAME);  // no timer: sleep as long as a frame may be

    Scene& scene = app.GetScene();
    bool fired = false;
    scene.GetTimers().After(0.1, [&fired] { fired = true; });
    EXPECT_NEAR(app.IdleSeconds(), 0.1, 1e-9);     // wakes for the timer, not before
    scene.GetTimers().After(30, [] {});
    EXPECT_NEAR(app.IdleSeconds(), 0.1, 1e-9);     // the earliest one counts
    app.RunFrames(7);
    EXPECT_TRUE(fired);
    EXPECT_LE(app.IdleSeconds(), Scene::MAX_FRAME);

    // a started tween presents a new frame each frame it runs, and the loop does not sleep
    Tween::MoveLocal(*box, {100, 0}, 0.25f);
    for (int i = 0; i < 5; ++i) {
        const int before = app.FramesPresented();
        app.RunFrames(1);
        EXPECT_EQ(app.FramesPresented(), before + 1) << "frame " << i;
        EXPECT_EQ(app.IdleSeconds(), 0) << "frame " << i;
    }
    app.RunFrames(20);                             // the tween ends
    const int settled = app.FramesPresented();
    app.RunFrames(5);
    EXPECT_EQ(app.FramesPresented(), settled);
    EXPECT_GT(app.IdleSeconds(), 0);

    // a tween still in its delay draws nothing new yet, but the loop stays awake for it
    Tween::Fade(*box, 0.5f, 0.1f).SetDelay(1);
    app.RunFrames(1);
    EXPECT_EQ(app.FramesPresented(), settled);
    EXPECT_EQ(app.IdleSeconds(), 0);
    app.RunFrames(80);

    // a routine on NextFrame, and work posted from elsewhere, are due at once
    struct Probe {
        static Routine TwoFrames() {
            co_await NextFrame();
            co_await NextFrame();
        }
    };
    scene.GetRoutines().Start(Probe::TwoFrames());
    EXPECT_EQ(app.IdleSeconds(), 0);
    app.RunFrames(3);
    EXPECT_GT(app.IdleSeconds(), 0);
    MainThread::Post([] {});
    EXPECT_EQ(app.IdleSeconds(), 0);
    app.RunFrames(1);
    EXPECT_GT(app.IdleSeconds(), 0);

    // a picture changed in place is drawn again
    const int before = app.FramesPresented();
    image->color = Color::Rgb(0xF08020);
    app.RunFrames(1);
    EXPECT_EQ(app.FramesPresented(), before + 1);
}
}  // namespace

namespace {
struct ClientRun {
    int exitCode = -1;
    std::string out;
};

// The built client with no display in its environment at all.
ClientRun ClientWithoutDisplay(const std::string& args) {
    ClientRun run;
    const char* dir = std::getenv("SCRATCH_BIN_DIR");
    if (!dir) return run;
    const std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER SDL_AUDIODRIVER=dummy " +
                                std::string(dir) + "/scratch --no-account --frames 3 " + args + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) run.out.append(buffer, n);
    const int status = pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}
}  // namespace

TEST(AppTest, WithoutADisplayTheClientSaysSoAndFailsUnlessHeadless) {
    ASSERT_TRUE(std::getenv("SCRATCH_BIN_DIR")) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
    const ClientRun windowed = ClientWithoutDisplay("");
    EXPECT_NE(windowed.exitCode, 0) << windowed.out;
    EXPECT_NE(windowed.out.find("there is no display"), std::string::npos) << windowed.out;
    EXPECT_NE(windowed.out.find("--headless"), std::string::npos) << "it says how to run anyway";

    const ClientRun headless = ClientWithoutDisplay("--headless");
    EXPECT_EQ(headless.exitCode, 0) << headless.out;
    EXPECT_EQ(headless.out.find("there is no display"), std::string::npos);
}
