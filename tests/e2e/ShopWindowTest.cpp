// The shop, its purchases and ads in a real window under Xvfb, pressed with
// real mouse events (xdotool) where the client reports its buttons settled
// (--report-buttons): the consent, the daily streak, the no-coins pop-up's
// shop button (which also asks for an interstitial, closed by its button), a
// coin pack bought on the store's sheet, a rewarded video watched to its end.
// Frames of each step go to <build>/shop-window/ for a person to look at
// (the first: the streak just claimed, the no-coins pop-up behind it).
// Skipped only when Xvfb or xdotool cannot run here.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "tests/support/VirtualDisplay.h"

namespace {
namespace fs = std::filesystem;

std::string Escaped(const std::string& text) { return std::regex_replace(text, std::regex(R"([/.])"), R"(\$&)"); }

class ShopWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("shop_window_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!HaveTool("xdotool") || !HaveTool("import")) GTEST_SKIP() << "xdotool and imagemagick are needed (scripts/setup installs them)";
        if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
        const char* bin = std::getenv("SCRATCH_BIN_DIR");
        ASSERT_TRUE(bin) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
        exe = std::string(bin) + "/scratch";
        shots = fs::path(bin).parent_path() / "shop-window";
        fs::create_directories(shots);
    }
    void TearDown() override {
        Kill(app);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    // Waits until the button at this path (a regex on its end) has settled
    // and not gone since (settled again since the last press when `moved`:
    // a tab scrolls it), and presses its middle.
    bool Press(const std::string& path, double seconds = 20, const std::string& shot = "", bool moved = false) {
        const std::regex shown("button: (\\S*" + path + ") (-?\\d+) (-?\\d+) (-?\\d+) (-?\\d+)\n");
        const std::regex gone("button-gone: \\S*" + path + "\n");
        std::string text;
        for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
             std::chrono::steady_clock::now() < deadline;) {
            text = ReadFile(out);
            std::smatch m, last, g;
            std::ptrdiff_t lastAt = -1, goneAt = -1;
            for (auto it = text.cbegin(); std::regex_search(it, text.cend(), m, shown); it = m.suffix().first) {
                last = m;
                lastAt = m.position(0) + (it - text.cbegin());
            }
            for (auto it = text.cbegin(); std::regex_search(it, text.cend(), g, gone); it = g.suffix().first)
                goneAt = g.position(0) + (it - text.cbegin());
            if (lastAt >= 0 && lastAt > goneAt && (!moved || lastAt >= static_cast<std::ptrdiff_t>(pressedAt))) {
                const int cx = (std::stoi(last[2]) + std::stoi(last[4])) / 2, cy = (std::stoi(last[3]) + std::stoi(last[5])) / 2;
                pressedAt = text.size();
                if (!shot.empty()) Shot(shot);   // what the player sees before pressing
                return x.Xdotool({"mousemove", "--window", window, std::to_string(cx), std::to_string(cy)}) == 0 &&
                       x.Xdotool({"mousedown", "1"}) == 0 && x.Xdotool({"mouseup", "1"}) == 0;
            }
            if (waitpid(app, nullptr, WNOHANG) == app) break;
            sched_yield();
        }
        Shot("failed");
        ADD_FAILURE() << "no button " << path << " to press\nstdout:\n" << text << "\nstderr:\n" << ReadFile(err);
        return false;
    }
    // Presses the button until it goes, as a player taps again when a tap
    // lands while the screens are still moving (navigation takes none then).
    bool Tap(const std::string& path, double seconds = 20, const std::string& shot = "", bool moved = false) {
        for (int attempt = 0; attempt < 5; ++attempt) {
            if (!Press(path, attempt == 0 ? seconds : 5, attempt == 0 ? shot : "", moved && attempt == 0)) return false;
            std::string text;
            if (WaitForLine(out, std::regex("button-gone: \\S*" + path + "\n"), text, 2, app, pressedAt)) return true;
        }
        Shot("failed");
        ADD_FAILURE() << path << " never went\nstdout:\n" << ReadFile(out) << "\nstderr:\n" << ReadFile(err);
        return false;
    }
    bool Logged(const std::string& line, double seconds = 10) {
        std::string text;
        return WaitForLine(err, std::regex(Escaped(line)), text, seconds, app).has_value();
    }
    // Frames go on being drawn after the change a test waited for: a shot
    // waits until the app's output has been quiet for 0.3 s (at most 5 s).
    void Shot(const std::string& name) {
        std::string settled = ReadFile(out) + ReadFile(err);
        auto quietSince = std::chrono::steady_clock::now();
        for (const auto deadline = quietSince + std::chrono::seconds(5); std::chrono::steady_clock::now() < deadline;) {
            const std::string now = ReadFile(out) + ReadFile(err);
            if (now != settled) {
                settled = now;
                quietSince = std::chrono::steady_clock::now();
            } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::milliseconds(300)) {
                break;
            }
            sched_yield();
        }
        EXPECT_EQ(RunToEnd({"import", "-window", window, (shots / (name + ".png")).string()}, {x.Env()}), 0) << name;
    }

    VirtualDisplay x;
    fs::path dir, shots, out, err;
    std::string exe, window;
    std::size_t pressedAt = 0;   // the report's length when the last press was made
    pid_t app = -1;
};
}  // namespace

TEST_F(ShopWindow, FromTheNoCoinsPopUpBuyACoinPackWatchAVideoAndCloseAnInterstitial) {
    out = dir / "app.out";
    err = dir / "app.err";
    app = Spawn({exe, "--report-buttons", "--data-dir", (dir / "data").string(), "--seed", "5", "--screen", "NoCoinsPopUp"},
                {x.Env(), "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"}, out.string(), err.string());
    ASSERT_GT(app, 0);
    window = x.FindWindow("Scratch");
    ASSERT_FALSE(window.empty());

    ASSERT_TRUE(Tap("TermScreen/Panel/BtnAccept", 40));
    ASSERT_TRUE(Tap("DailyStreak/Panel/Claim"));
    ASSERT_TRUE(Logged("ads: the banner is shown at the bottom"));

    // The shop opens over a fresh history, and the interstitial that asks for comes over it.
    ASSERT_TRUE(Tap("NoCoinsPopUp/Panel/BtnStore", 20, "1-streak-claimed"));
    ASSERT_TRUE(Logged("ads: showing the interstitial"));
    ASSERT_TRUE(Tap("AdView/BtnClose", 20, "2-interstitial"));
    ASSERT_TRUE(Logged("Interstitial ad has been closed."));

    ASSERT_TRUE(Press("ShopScreen/Tabs/TabCoins", 20, "3-shop"));
    ASSERT_TRUE(Tap("Content/Coins1/BtnBuy", 20, "", true));   // goes while the purchase is pending
    ASSERT_TRUE(Tap("PurchaseSheet/Sheet/BtnBuy", 20, "4-sheet"));
    ASSERT_TRUE(Logged("products: purchase completed: Coins 1"));

    // The packs take taps again once the purchase is over.
    ASSERT_TRUE(Press("ShopScreen/Tabs/TabDeals", 20));
    ASSERT_TRUE(Tap("Content/FreeCoins/BtnVideo", 30, "5-bought", true));
    ASSERT_TRUE(Tap("AdView/BtnClose", 30, "6-video")) << "the close button comes once the video has played";
    ASSERT_TRUE(Logged("ads: a rewarded video was watched to the end; 50000 coins paid"));
    ASSERT_TRUE(Press("Content/DailyDeal/BtnBuy", 10, "7-rewarded"));   // a shot of the shop after the reward, no purchase
    ASSERT_TRUE(Tap("PurchaseSheet/Sheet/BtnCancel"));

    kill(app, SIGTERM);
    int status = 0;
    waitpid(app, &status, 0);
    app = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
}
