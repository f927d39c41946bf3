// The daily rewards in a real window under Xvfb, pressed with real mouse
// events (xdotool) where the client reports its buttons settled: from the
// first launch the streak day is claimed, the free spin spun and the timed
// coin bonus collected; after a restart the record still holds what they
// paid, and the day's prize and free spin are not offered again. The
// studio's clock is a scripted server on loopback answering a chosen day;
// the copied assets make the new player level 3 (the wheel's level) and
// the bonus ready 3 seconds after start-up instead of 5 minutes. Frames of
// each step go to <build>/daily-window/ for a person to look at. Skipped
// where Xvfb, xdotool or ImageMagick is missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

#include "tests/game/daily/TimeServer.h"
#include "tests/support/CloudProcess.h"
#include "tests/support/ReportedWindow.h"

namespace {
namespace fs = std::filesystem;
using nlohmann::json;

constexpr const char* TODAY = "03-10-2027/09:00:00";   // the studio's answer: 10 March 2027

class DailyWindow : public ReportedWindow {
protected:
    void Edit(const fs::path& file, const std::string& from, const std::string& to) {
        std::string text = ReadFile(file);
        const size_t at = text.find(from);
        ASSERT_NE(at, std::string::npos) << file << " has no " << from;
        text.replace(at, from.size(), to);
        std::ofstream(file) << text;
    }
    fs::path CopiedAssets() {
        const fs::path assets = dir / "assets";
        fs::copy(fs::path(SCRATCH_SOURCE_DIR) / "assets", assets, fs::copy_options::recursive);
        Edit(assets / "cloud" / "new-user-setup.json", "\"level\": 1,", "\"level\": 3,");
        Edit(assets / "layout" / "daily.json", "\"parts\": \"Menu/Panel/Bonus/\"", "\"parts\": \"Menu/Panel/Bonus/\", \"firstWait\": 3");
        return assets;
    }
    // One half of the player's record as the embedded cloud in the data folder holds it, the client closed.
    json Record(const std::string& half) {
        std::string out;
        EXPECT_EQ(CloudProcess::RunCommand({"get", "--db", "sqlite:" + (dir / "data" / "cloud.db").string(), half}, &out), 0);
        const json all = json::parse(out, nullptr, false);
        if (!all.is_object() || all.size() != 1) {
            ADD_FAILURE() << "not one player's " << half << ": " << out;
            return json::object();
        }
        return all.begin().value();
    }
    void Quit() {
        kill(app, SIGTERM);
        int status = 0;
        ASSERT_TRUE(Exited(status, 20)) << "the game did not end on SIGTERM";
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);
        app = -1;
    }
};
}  // namespace

TEST_F(DailyWindow, ClaimTheStreakSpinTheWheelCollectTheBonusAndFindThemAfterARestart) {
    shots = fs::path(std::getenv("SCRATCH_BIN_DIR")).parent_path() / "daily-window";
    TimeServer clock({{200, TODAY}});
    const std::vector<std::string> args = {"--data-dir", (dir / "data").string(), "--assets-dir", CopiedAssets().string(),
                                           "--studio", clock.Url(), "--seed", "5"};
    ASSERT_TRUE(Launch(args));
    ASSERT_TRUE(Tap("TermScreen/Panel/BtnAccept", 40));

    // A new player's first login day opens the streak at day 1.
    ASSERT_TRUE(Tap("DailyStreak/Panel/Claim", 20, "1-streak"));
    ASSERT_TRUE(Logged("daily streak: day 1 claimed on 10/03/2027 09:00"));

    // The lobby's daily menu, the wheel with today's free spin, one spin.
    ASSERT_TRUE(Open("Lobby/MenuBot/BtnDaily", "Menu/Panel/Wheel"));
    ASSERT_TRUE(Tap("Menu/Panel/Wheel", 20, "2-menu"));
    ASSERT_TRUE(Tap("Roulette/Panel/Spin", 20, "3-wheel"));
    ASSERT_TRUE(Logged("wheel: won "));
    ASSERT_TRUE(Settled("Roulette/Panel/Spin", 20, true)) << "the spin button comes back, now a paid one";
    Shot("4-won");
    std::smatch won;
    const std::string log = ReadFile(err);
    ASSERT_TRUE(std::regex_search(log, won, std::regex("wheel: won ([0-9.e+]+) (coins|gems|exp)")));
    const double prize = std::stod(won[1]);
    ASSERT_TRUE(Open("Roulette/Panel/Back", "Menu/Panel/Close")) << "back on the daily menu";

    // The timed bonus, ready once the layout's first wait has run on the frame clock.
    ASSERT_TRUE(Press("Menu/Panel/Bonus", 20, "5-bonus-ready"));
    ASSERT_TRUE(Gone("Menu/Panel/Bonus", 10)) << "collected, it locks for 15 minutes";
    Shot("6-bonus-collected");
    ASSERT_TRUE(Tap("Menu/Panel/Close"));
    Shot("7-lobby");
    Quit();

    // The template's 150,000, day 1's 250,000, the spin quest's 150,000, the level-3 bonus of 15,000, and the prize.
    const json pub = Record("user-public"), priv = Record("user-private");
    EXPECT_EQ(pub["coins"].get<double>(), 150000 + 250000 + 150000 + 15000 + (won[2] == "coins" ? prize : 0)) << pub.dump();
    EXPECT_EQ(pub["gems"].get<double>(), won[2] == "gems" ? prize : 0);
    EXPECT_EQ(priv["daily-streak"]["0"], true);
    EXPECT_EQ(priv["daily-quests"]["4"], true) << "the spin quest paid";
    EXPECT_EQ(priv["last-prize-claimed"].get<std::string>().substr(0, 16), "10/03/2027 09:00");
    EXPECT_EQ(priv["last-spin-date"].get<std::string>().substr(0, 16), "10/03/2027 09:00") << "stamped by the studio's clock";

    // The same day again: nothing offered twice, nothing lost.
    pressedAt = 0;
    ASSERT_TRUE(Launch(args));
    ASSERT_TRUE(Logged("today's streak prize is claimed", 40));
    ASSERT_TRUE(Logged("free spin used"));
    ASSERT_TRUE(Open("Lobby/MenuBot/BtnDaily", "Menu/Panel/Wheel"));
    Shot("8-menu-after-restart");
    Quit();
    const json pub2 = Record("user-public"), priv2 = Record("user-private");
    EXPECT_EQ(pub2["coins"], pub["coins"]);
    EXPECT_EQ(pub2["gems"], pub["gems"]);
    EXPECT_EQ(priv2["daily-streak"], priv["daily-streak"]);
    EXPECT_EQ(priv2["last-spin-date"], priv["last-spin-date"]);
    EXPECT_EQ(priv2["daily-counters"]["spins"], 1);
}
