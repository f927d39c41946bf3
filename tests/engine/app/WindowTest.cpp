// The real client in a real window: Xvfb (its own display, from -displayfd),
// `scratch --gallery`, drags across the "ScratchArea" surface with real
// mouse events from xdotool (one begun on the card's frame), then the
// window's pixels and the app's report.
// Skipped only when Xvfb cannot start here.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/image/PngFile.h"
#include "tests/support/VirtualDisplay.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("window_test_" + std::to_string(getpid()));
        fs::create_directories(dir);
        if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
        display = x.Env();
    }
    void TearDown() override {
        Kill(app);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    int Xdotool(std::vector<std::string> args) { return x.Xdotool(std::move(args)); }

    fs::path dir;
    VirtualDisplay x;
    std::string display;
    pid_t app = -1;
};

TEST_F(WindowTest, DraggingAcrossTheScratchAreaErasesAlongThePath) {
    const char* bin = std::getenv("SCRATCH_BIN_DIR");
    ASSERT_TRUE(bin) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
    const std::string exe = std::string(bin) + "/scratch";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    const fs::path out = dir / "app.out", err = dir / "app.err", after = dir / "after.png", before = dir / "before.png";
    // The leak checker's reports at exit are libdbus's and Mesa's, not ours.
    app = Spawn({exe, "--gallery", "--report-scratch", "--data-dir", (dir / "data").string(), "--screenshot", after.string()},
                {display, "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"}, out.string(), err.string());
    ASSERT_GT(app, 0);

    std::string text;
    const std::regex area(R"(scratch-area: (\S*ScratchArea) (-?\d+) (-?\d+) (-?\d+) (-?\d+))");
    auto m = WaitForLine(out, area, text, 60, app);
    ASSERT_TRUE(m) << "the gallery never showed a ScratchArea surface\nstdout:\n" << text << "\nstderr:\n" << ReadFile(err);
    const std::string path = (*m)[1];
    const int x0 = std::stoi((*m)[2]), y0 = std::stoi((*m)[3]), x1 = std::stoi((*m)[4]), y1 = std::stoi((*m)[5]);
    ASSERT_GT(x1 - x0, 40);
    ASSERT_GT(y1 - y0, 20);

    const std::string window = x.FindWindow("Scratch");
    ASSERT_FALSE(window.empty());
    ASSERT_EQ(RunToEnd({"import", "-window", window, before.string()}, {display}), 0);

    // a horizontal stroke through the middle, from 15 % to 85 % of the width
    const int y = (y0 + y1) / 2, from = x0 + (x1 - x0) * 15 / 100, to = x0 + (x1 - x0) * 85 / 100;
    ASSERT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(from), std::to_string(y)}), 0);
    ASSERT_EQ(Xdotool({"mousedown", "1"}), 0);
    for (int i = 1; i <= 8; ++i)
        ASSERT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(from + (to - from) * i / 8), std::to_string(y)}), 0);
    ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);
    // a second stroke lower down that starts on the card's frame, just left of the cover
    const int y2 = y0 + (y1 - y0) * 3 / 4, from2 = x0 - 3, to2 = x0 + (x1 - x0) / 2;
    ASSERT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(from2), std::to_string(y2)}), 0);
    ASSERT_EQ(Xdotool({"mousedown", "1"}), 0);
    for (int i = 1; i <= 4; ++i)
        ASSERT_EQ(Xdotool({"mousemove", "--window", window, std::to_string(from2 + (to2 - from2) * i / 4), std::to_string(y2)}), 0);
    ASSERT_EQ(Xdotool({"mouseup", "1"}), 0);

    // wait until the surface reports the end of the stroke, then close the window
    const std::regex progress("scratch-progress: " + std::regex_replace(path, std::regex(R"([/.])"), R"(\$&)") +
                              R"( ([0-9.]+))");
    ASSERT_TRUE(WaitForLine(out, progress, text, 30, app)) << "no erase was reported\nstdout:\n" << text;
    // the output stops growing once the stroke's events are routed: wait for 0.3 s without a new line (at most 5 s)
    std::string settled = ReadFile(out);
    auto quietSince = Clock::now();
    for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
        text = ReadFile(out);
        if (text != settled) {
            settled = text;
            quietSince = Clock::now();
        } else if (Clock::now() - quietSince > std::chrono::milliseconds(300)) {
            break;
        }
        sched_yield();
    }
    kill(app, SIGTERM);
    int status = 0;
    waitpid(app, &status, 0);
    app = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "the app did not exit on its own";
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(err);

    // the kept fraction is above 0 and equals a full recount
    text = ReadFile(out);
    std::smatch r;
    const std::regex report(R"(scratch: (\S*ScratchArea) fraction=([0-9.]+) recount=([0-9.]+) erased=(\d+) covered=(\d+))");
    ASSERT_TRUE(std::regex_search(text, r, report)) << text;
    const float fraction = std::stof(r[2]), recount = std::stof(r[3]);
    EXPECT_GT(fraction, 0.f);
    EXPECT_LT(fraction, 0.9f) << "one stroke should not clear the whole cover";
    EXPECT_EQ(r[2].str(), r[3].str()) << "kept fraction " << fraction << " vs full recount " << recount;

    // the window shows the cover opened along the stroke and intact away from it
    auto a = LoadPng(before.string()), b = LoadPng(after.string());
    ASSERT_TRUE(a && b);
    ASSERT_EQ(a->width, b->width) << "the app's screenshot and the window grab differ in size";
    ASSERT_EQ(a->height, b->height);
    auto differs = [&](int px, int py) {
        const uint32_t p = a->At(px, py), q = b->At(px, py);
        int d = 0;
        for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(static_cast<int>((p >> (8 * c)) & 0xFF) - static_cast<int>((q >> (8 * c)) & 0xFF)));
        return d > 24;
    };
    int onPath = 0, samples = 0;
    for (int x = from + 6; x <= to - 6; x += 4, ++samples) onPath += differs(x, y);
    EXPECT_GT(onPath, samples * 8 / 10) << onPath << " of " << samples << " points along the stroke changed";
    int fromFrame = 0, frameSamples = 0;
    for (int x = x0 + 3; x <= to2 - 6; x += 4, ++frameSamples) fromFrame += differs(x, y2);
    EXPECT_GT(fromFrame, frameSamples * 8 / 10)
        << fromFrame << " of " << frameSamples << " points along the stroke begun on the frame changed, from the edge on";
    int offPath = 0, offSamples = 0;
    const int quiet = y0 + (y1 - y0) / 10;  // a row near the cover's top edge, far from the stroke
    if (y - quiet > 30)
        for (int x = from; x <= to; x += 4, ++offSamples) offPath += differs(x, quiet);
    EXPECT_LT(offPath, offSamples / 10 + 1) << offPath << " of " << offSamples << " points away from the stroke changed";
}
}  // namespace
