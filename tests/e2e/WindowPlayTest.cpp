// The whole game in a real window under Xvfb, played with real mouse events
// from xdotool, on the embedded cloud of a fresh data folder whose new-player
// template gives 100 gems: first launch, consent, the streak claimed, a
// locked game bought with gems, game 0 at the low tier, a card scratched by
// drags and settled, the balance on the top bar, home, then the account
// upgraded to game services and deleted from the account screen, which
// closes the game. The loading screen, the consent, the lobby, the tier
// screen and the scratched card are saved as window_*.png in the build
// folder for a person to look at.
//
// Points are in the window's own pixels (540 x 960), where the layouts put
// each button. Skipped where Xvfb or xdotool is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>

#include "engine/image/PngFile.h"
#include "tests/support/VirtualDisplay.h"

namespace {
namespace fs = std::filesystem;

struct Point {
    int x, y;
};
// Where the player presses, in window pixels.
constexpr Point ACCEPT{270, 752};             // consent: ACCEPT
constexpr Point STREAK_CLAIM{270, 700};       // daily streak: CLAIM
constexpr Point GAME_0{140, 350};             // lobby: Double0/Up
constexpr Point GAME_1_GEMS{447, 286};        // lobby: Double0/Down's gem price
constexpr Point TIER_0{270, 250};             // tier screen: BEGINNER
constexpr Point HOME{57, 53};                 // game screen: back home
constexpr Point MENU_ACCOUNT{492, 831};       // lobby menu: Account
constexpr Point ACCOUNT_BUTTON{270, 350};     // account pop-up: sign in / delete
constexpr Point SIGN_IN_NAME{270, 470};       // sandbox sign-in: account name field
constexpr Point SIGN_IN_OK{370, 576};         // sandbox sign-in: OK
constexpr Point DELETE{165, 593};             // deletion pop-up: Delete
// The card's two surfaces, as rectangles (left, top, right, bottom).
constexpr int MAIN[4] = {44, 230, 496, 440};
constexpr int PRIZE[4] = {170, 520, 370, 676};
// The top bar's coin amount.
constexpr int COINS[4] = {215, 50, 335, 80};

class WindowPlay : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("window_play_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        if (!HaveTool("xdotool") || !HaveTool("import"))
            GTEST_SKIP() << "xdotool or ImageMagick's import is not installed (scripts/setup installs them)";
        if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
    }
    void TearDown() override {
        if (app > 0) {
            kill(app, SIGKILL);
            waitpid(app, nullptr, 0);
        }
        std::error_code ec;
        // The app's log stays beside the pictures, for whoever looks at a failure.
        if (!log.empty()) fs::copy_file(log, std::string(SCRATCH_BINARY_DIR) + "/window_play.log", fs::copy_options::overwrite_existing, ec);
        fs::remove_all(dir, ec);
    }

    // The shipped assets with a new-player template that holds 100 gems.
    fs::path AssetsWithGems() {
        const fs::path assets = dir / "assets";
        fs::copy(fs::path(SCRATCH_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
        const fs::path tpl = assets / "cloud" / "new-user-setup.json";
        std::string text = ReadFile(tpl);
        const std::string from = "\"gems\": 0,";
        const size_t at = text.find(from);
        EXPECT_NE(at, std::string::npos) << "the template has no \"gems\": 0";
        if (at != std::string::npos) text.replace(at, from.size(), "\"gems\": 100,");
        std::ofstream(tpl) << text;
        return assets;
    }
    void Click(Point p) {
        ASSERT_EQ(x.Xdotool({"mousemove", "--window", window, std::to_string(p.x), std::to_string(p.y)}), 0);
        ASSERT_EQ(x.Xdotool({"click", "1"}), 0);
    }
    // Rows of drags across a rectangle, each from its left edge to its right.
    void Scratch(const int r[4]) {
        for (int y = r[1] + 8; y < r[3]; y += 16) {
            ASSERT_EQ(x.Xdotool({"mousemove", "--window", window, std::to_string(r[0]), std::to_string(y)}), 0);
            ASSERT_EQ(x.Xdotool({"mousedown", "1"}), 0);
            for (int i = 1; i <= 6; ++i)
                ASSERT_EQ(x.Xdotool({"mousemove", "--window", window, std::to_string(r[0] + (r[2] - r[0]) * i / 6),
                                     std::to_string(y)}),
                          0);
            ASSERT_EQ(x.Xdotool({"mouseup", "1"}), 0);
        }
    }
    // Waits for a line of the app's log.
    bool Logged(const std::string& pattern, double seconds = 20) {
        std::string text;
        return WaitForLine(log, std::regex(pattern), text, seconds, app).has_value();
    }
    std::string LogText() const { return ReadFile(log); }
    void Settle(double seconds) { usleep(static_cast<useconds_t>(seconds * 1e6)); }  // animations run out
    std::string Shot(const std::string& name) {
        const std::string path = std::string(SCRATCH_BINARY_DIR) + "/window_" + name + ".png";
        EXPECT_EQ(RunToEnd({"import", "-window", window, path}, {x.Env()}), 0) << name;
        return path;
    }

    fs::path dir, log;
    VirtualDisplay x;
    std::string window;
    pid_t app = -1;
};

// How many pixels of a rectangle differ between two pictures of the window.
int Changed(const std::string& a, const std::string& b, const int r[4]) {
    auto p = LoadPng(a), q = LoadPng(b);
    if (!p || !q || p->width != q->width || p->height != q->height) return -1;
    int n = 0;
    for (int yy = r[1]; yy < r[3]; ++yy)
        for (int xx = r[0]; xx < r[2]; ++xx) n += p->At(xx, yy) != q->At(xx, yy);
    return n;
}
}  // namespace

// Disabled while its fixed click points are moved onto --report-buttons: the
// bottom banner now lifts the screens, and the account steps miss their buttons.
TEST_F(WindowPlay, DISABLED_FromFirstLaunchThroughACardAGemUnlockAndTheAccountsDeletion) {
    const char* bin = std::getenv("SCRATCH_BIN_DIR");
    ASSERT_TRUE(bin) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
    const std::string exe = std::string(bin) + "/scratch";
    ASSERT_TRUE(fs::exists(exe)) << exe;
    log = dir / "app.log";
    app = Spawn({exe, "--data-dir", (dir / "data").string(), "--assets-dir", AssetsWithGems().string(), "--seed", "7"},
                {x.Env(), "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"}, (dir / "app.out").string(),
                log.string());
    ASSERT_GT(app, 0);
    window = x.FindWindow("Scratch");
    ASSERT_FALSE(window.empty()) << LogText();
    ASSERT_TRUE(Logged("app: first frame")) << LogText();
    Shot("loading");

    ASSERT_TRUE(Logged("consent: waiting for the player")) << LogText();
    Settle(0.5);
    Shot("consent");
    Click(ACCEPT);
    ASSERT_TRUE(Logged("Concent Accepted")) << LogText();

    // The first login's streak prize comes up over the lobby.
    ASSERT_TRUE(Logged("today's streak prize waits")) << LogText();
    Settle(1.5);
    Click(STREAK_CLAIM);
    ASSERT_TRUE(Logged("daily streak: day 1 claimed")) << LogText();
    Settle(1.5);
    Shot("lobby");

    // Gold Rush for 15 of the template's 100 gems.
    Click(GAME_1_GEMS);
    ASSERT_TRUE(Logged("lobby: GoldRush bought for 15 gems")) << LogText();
    Settle(0.5);

    Click(GAME_0);
    Settle(1.0);
    Shot("tiers");
    Click(TIER_0);
    ASSERT_TRUE(Logged("bet: FrozenMountain at tier 0")) << LogText();
    Settle(1.0);
    const std::string before = Shot("card_fresh");
    Scratch(MAIN);
    Scratch(PRIZE);
    ASSERT_TRUE(Logged("play: Result = ")) << LogText();
    Settle(2.5);  // the count-ups and any celebration
    const std::string after = Shot("card_scratched");
    EXPECT_GT(Changed(before, after, MAIN), (MAIN[2] - MAIN[0]) * (MAIN[3] - MAIN[1]) / 2) << "the cover is off";
    EXPECT_GT(Changed(before, after, COINS), 0) << "the top bar shows the new balance";

    Click(HOME);  // the lobby's menu below answers only once it is home
    Settle(1.5);

    // Upgraded to game services, the account button deletes the account.
    Click(MENU_ACCOUNT);
    Settle(1.0);
    Click(ACCOUNT_BUTTON);
    Settle(1.0);
    Click(SIGN_IN_NAME);
    ASSERT_EQ(x.Xdotool({"type", "tester"}), 0);
    Click(SIGN_IN_OK);
    ASSERT_TRUE(Logged("auth: (game-services account linked|progress copied to the game-services|signed in to the game services as)", 20))
        << LogText();
    Settle(1.0);
    Click(MENU_ACCOUNT);
    Settle(1.0);
    Click(ACCOUNT_BUTTON);
    Settle(1.0);
    Click(DELETE);
    ASSERT_TRUE(Logged("User deleted successfully.")) << LogText();
    int status = 0;
    for (int i = 0; i < 100 && waitpid(app, &status, WNOHANG) == 0; ++i) Settle(0.1);
    ASSERT_TRUE(WIFEXITED(status)) << "the game did not close after the deletion\n" << LogText();
    EXPECT_EQ(WEXITSTATUS(status), 0);
    app = -1;
}
