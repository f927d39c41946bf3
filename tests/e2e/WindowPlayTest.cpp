// The whole game in a real window under Xvfb, played with real mouse events
// from xdotool where the client reports its buttons settled, on the embedded
// cloud of a fresh data folder whose new-player template gives 100 gems:
// first launch, consent, the streak claimed, a locked game bought with gems,
// game 0 at the low tier, a card scratched by drags and settled, the balance
// on the top bar, home, then the account upgraded to game services and
// deleted from the account screen, which closes the game. The loading
// screen, the consent, the lobby, the tier screen and the scratched card are
// saved in <build>/window-play/ for a person to look at. Skipped where Xvfb,
// xdotool or ImageMagick is missing.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/image/PngFile.h"
#include "tests/support/ReportedWindow.h"

namespace {
namespace fs = std::filesystem;

// The card's two surfaces and the top bar's coin amount, as window rectangles
// (left, top, right, bottom): drags and picture checks, not buttons.
constexpr int MAIN[4] = {44, 230, 496, 440};
constexpr int PRIZE[4] = {170, 520, 370, 676};
constexpr int COINS[4] = {215, 50, 335, 80};

class WindowPlay : public ReportedWindow {
protected:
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
    std::string LogText() const { return ReadFile(err); }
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

TEST_F(WindowPlay, FromFirstLaunchThroughACardAGemUnlockAndTheAccountsDeletion) {
    shots = fs::path(std::getenv("SCRATCH_BIN_DIR")).parent_path() / "window-play";
    // The game-services player is named by the setting, so its sign-in needs no typing.
    ASSERT_TRUE(Launch({"--data-dir", (dir / "data").string(), "--assets-dir", AssetsWithGems().string(), "--seed", "7"},
                       {"SCRATCH_GAMESERVICES_ACCOUNT=tester"}));
    ASSERT_TRUE(Logged("app: first frame")) << LogText();
    Shot("loading");

    ASSERT_TRUE(Tap("TermScreen/Panel/BtnAccept", 40, "consent"));
    ASSERT_TRUE(Logged("Concent Accepted")) << LogText();

    // The first login's streak prize comes up over the lobby.
    ASSERT_TRUE(Tap("DailyStreak/Panel/Claim"));
    ASSERT_TRUE(Logged("daily streak: day 1 claimed")) << LogText();

    // Gold Rush for 15 of the template's 100 gems.
    ASSERT_TRUE(Tap("Double0/Down/Locked/BtnUnlock", 20, "lobby"));
    ASSERT_TRUE(Logged("lobby: GoldRush bought for 15 gems")) << LogText();

    ASSERT_TRUE(Tap("Double0/Up"));
    ASSERT_TRUE(Tap("Tier0", 20, "tiers"));
    ASSERT_TRUE(Logged("bet: FrozenMountain at tier 0")) << LogText();
    ASSERT_TRUE(Settled("Game/Top/BtnHome"));
    const std::string before = Shot("card_fresh");
    Scratch(MAIN);
    Scratch(PRIZE);
    ASSERT_TRUE(Logged("play: Result = ")) << LogText();
    const std::string after = Shot("card_scratched");
    EXPECT_GT(Changed(before, after, MAIN), (MAIN[2] - MAIN[0]) * (MAIN[3] - MAIN[1]) / 2) << "the cover is off";
    EXPECT_GT(Changed(before, after, COINS), 0) << "the top bar shows the new balance";
    ASSERT_TRUE(Tap("Game/Top/BtnHome"));
    // Leaving a game for the lobby asks for an interstitial; the player closes it.
    ASSERT_TRUE(Logged("ads: showing the interstitial")) << LogText();
    ASSERT_TRUE(Tap("AdView/BtnClose", 20, "interstitial"));

    // Upgraded to game services, the account button deletes the account.
    ASSERT_TRUE(Open("MenuBot/BtnAccount", "AccountScreen/Panel/BtnGoogle"));
    ASSERT_TRUE(Press("AccountScreen/Panel/BtnGoogle"));
    ASSERT_TRUE(Logged("auth: (game-services account linked|progress copied to the game-services|signed in to the game services as)"))
        << LogText();
    ASSERT_TRUE(Gone("AccountScreen/Panel/BtnGoogle", 20)) << "the account pop-up closes after the sign-in";
    ASSERT_TRUE(Open("MenuBot/BtnAccount", "AccountScreen/Panel/BtnGoogle"));
    ASSERT_TRUE(Open("AccountScreen/Panel/BtnGoogle", "/BtnDelete"));
    ASSERT_TRUE(Press("/BtnDelete"));
    ASSERT_TRUE(Logged("User deleted successfully.")) << LogText();
    int status = 0;
    ASSERT_TRUE(Exited(status, 10)) << "the game did not close after the deletion\n" << LogText();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
