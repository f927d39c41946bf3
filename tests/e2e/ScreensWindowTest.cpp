// The real client in a window under Xvfb, driven by real mouse events
// (xdotool) on a fresh data folder: consent, the day's streak prize, the
// lobby, a game's table, the game screen -> profile -> edit
// profile (the country list opened and a country taken, an avatar chosen,
// saved) -> settings (Portuguese chosen, the music slider dragged) -> back,
// and the same screens again in Portuguese. Every screen it passes is
// grabbed into <build>/screens/<language>-<screen>.png. A second, headless
// launch on the same folder then finds what the window saved: the profile
// and the language in the embedded cloud's record, the slider's position
// in the device settings file.
// Skipped when Xvfb, xdotool or ImageMagick's import is missing.
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/assets/Assets.h"
#include "game/art/Art.h"
#include "game/core/DAO.h"
#include "game/core/PlayerPictures.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "tests/e2e/Launch.h"
#include "tests/support/VirtualDisplay.h"

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Place {
    std::string path;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int Cx() const { return (x0 + x1) / 2; }
    int Cy() const { return (y0 + y1) / 2; }
};

// The controls that can be pressed now, from the client's "button:" and "button-gone:" lines
// (scratch --report-buttons), in the order they first settled; `lines` counts the report lines so far.
std::vector<Place> Pressable(const std::string& text, int* lines = nullptr) {
    static const std::regex shown(R"(button: (.+) (-?\d+) (-?\d+) (-?\d+) (-?\d+))"), gone(R"(button-gone: (.+))");
    std::vector<Place> places;
    std::istringstream in(text);
    if (lines) *lines = 0;
    for (std::string l; std::getline(in, l);) {
        std::smatch m;
        const bool isShown = std::regex_match(l, m, shown);
        if (!isShown && !std::regex_match(l, m, gone)) continue;
        if (lines) ++*lines;
        auto at = std::find_if(places.begin(), places.end(), [&](const Place& p) { return p.path == m[1]; });
        if (!isShown) {
            if (at != places.end()) places.erase(at);
            continue;
        }
        const Place p{m[1], std::stoi(m[2]), std::stoi(m[3]), std::stoi(m[4]), std::stoi(m[5])};
        if (at != places.end()) *at = p;
        else places.push_back(p);
    }
    return places;
}

// A control is named by the end of its path: "Panel/BtnClose" matches ".../Settings/Panel/BtnClose".
bool Names(const std::string& path, const std::string& tail) {
    return std::regex_search(path, std::regex("(^|/)" + tail + "$"));
}

class ScreensWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("screens_window_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "data");
        for (const char* tool : {"xdotool", "import"})
            if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed (scripts/setup installs xdotool and imagemagick)";
        if (!x.Start(dir)) GTEST_SKIP() << x.Problem();
        shots = fs::path(SCRATCH_BINARY_DIR) / "screens";
        fs::create_directories(shots);
    }
    void TearDown() override {
        Kill(app);
        std::error_code ec;
        fs::remove_all(dir, ec);
    }

    std::string Out() const { return ReadFile((dir / "app.out").string()); }
    std::string Failure() const {
        const std::string out = Out();
        return "\nlast stdout:\n" + out.substr(out.size() > 4000 ? out.size() - 4000 : 0) + "\nstderr:\n" +
               ReadFile((dir / "app.err").string());
    }

    // Waits (at most 20 s) until the nth control named `tail` (a pattern, see Names) can be pressed and the
    // screen has stopped moving (no new report line for a quarter of a second).
    std::optional<Place> Settled(const std::string& tail, int nth = 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        int seen = -1;
        auto since = Clock::now();
        while (Clock::now() < deadline) {
            int blocks = 0;
            const std::vector<Place> places = Pressable(Out(), &blocks);
            if (blocks != seen) {
                seen = blocks;
                since = Clock::now();
            }
            int found = 0;
            for (const Place& p : places)
                if (Names(p.path, tail) && found++ == nth) {
                    if (Clock::now() - since > std::chrono::milliseconds(250)) return p;
                    break;
                }
            if (waitpid(app, nullptr, WNOHANG) == app) {
                app = -1;
                return std::nullopt;
            }
            sched_yield();
        }
        return std::nullopt;
    }

    // Waits until nothing has moved on screen for a quarter of a second (at most 5 s).
    void Quiet() {
        int seen = -1;
        auto since = Clock::now();
        for (const auto deadline = Clock::now() + std::chrono::seconds(5); Clock::now() < deadline;) {
            int blocks = 0;
            Pressable(Out(), &blocks);
            if (blocks != seen) {
                seen = blocks;
                since = Clock::now();
            } else if (Clock::now() - since > std::chrono::milliseconds(250)) {
                return;
            }
            sched_yield();
        }
    }

    bool MoveTo(int px, int py) { return x.Xdotool({"mousemove", "--window", window, std::to_string(px), std::to_string(py)}) == 0; }
    // A real click at the centre of the control whose path ends with tail.
    ::testing::AssertionResult Click(const std::string& tail, int nth = 0) {
        const auto p = Settled(tail, nth);
        if (!p) return ::testing::AssertionFailure() << "no pressable control ending in " << tail << Failure();
        if (!MoveTo(p->Cx(), p->Cy()) || x.Xdotool({"mousedown", "1"}) != 0 || x.Xdotool({"mouseup", "1"}) != 0)
            return ::testing::AssertionFailure() << "xdotool failed";
        return ::testing::AssertionSuccess();
    }
    // Waits for `tail` to settle, then grabs the window as <language>-<name>.png.
    ::testing::AssertionResult Shot(const std::string& language, const std::string& name, const std::string& tail, int nth = 0) {
        if (!Settled(tail, nth)) return ::testing::AssertionFailure() << name << ": " << tail << " never became pressable" << Failure();
        const std::string file = (shots / (language + "-" + name + ".png")).string();
        if (RunToEnd({"import", "-window", window, file}, {x.Env()}) != 0)
            return ::testing::AssertionFailure() << "import could not grab the window";
        return ::testing::AssertionSuccess();
    }

    fs::path dir, shots;
    VirtualDisplay x;
    std::string window;
    pid_t app = -1;
};

TEST_F(ScreensWindowTest, ProfileAndSettingsChangesMadeWithTheMouseOutliveARestart) {
    const char* bin = std::getenv("SCRATCH_BIN_DIR");
    ASSERT_TRUE(bin) << "SCRATCH_BIN_DIR names the apps build folder (ctest sets it)";
    const std::string exe = std::string(bin) + "/scratch", data = (dir / "data").string();
    ASSERT_TRUE(fs::exists(exe)) << exe;
    // English at first start, whatever this machine's own language is.
    app = Spawn({exe, "--report-buttons", "--seed", "5", "--data-dir", data},
                {x.Env(), "LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8", "ASAN_OPTIONS=detect_leaks=0", "SDL_AUDIODRIVER=dummy"},
                (dir / "app.out").string(), (dir / "app.err").string());
    ASSERT_GT(app, 0);
    std::string text;
    ASSERT_TRUE(WaitForLine((dir / "app.out").string(), std::regex("button: "), text, 60, app)) << Failure();
    window = x.FindWindow("Scratch");
    ASSERT_FALSE(window.empty());

    // A first start asks for the terms first.
    ASSERT_TRUE(Shot("en_us", "consent", "TermScreen/Panel/BtnAccept"));
    ASSERT_TRUE(Click("TermScreen/Panel/BtnAccept"));
    // and a first login has the day's streak prize waiting
    ASSERT_TRUE(Shot("en_us", "streak", "DailyStreak/.*Claim[^/]*"));
    ASSERT_TRUE(Click("DailyStreak/.*Claim[^/]*"));
    // the lobby, its first game, its first table: the game screen
    ASSERT_TRUE(Shot("en_us", "lobby", "Lobby/MenuBot/BtnSettings"));
    ASSERT_TRUE(Click("Catalog/Viewport/Content/Double0/Up"));
    ASSERT_TRUE(Shot("en_us", "tables", "BetChoose/Tier0"));
    ASSERT_TRUE(Click("BetChoose/Tier0"));

    const std::string avatar = "Game/.*TopMenu/Avatar";
    ASSERT_TRUE(Shot("en_us", "game", avatar));
    ASSERT_TRUE(Click(avatar));
    ASSERT_TRUE(Shot("en_us", "profile", "ProfileScreen/BtnEdit"));
    ASSERT_TRUE(Click("ProfileScreen/BtnEdit"));
    ASSERT_TRUE(Shot("en_us", "editprofile", "Form/BtnSave"));

    // the country list, opened, and its third row taken
    ASSERT_TRUE(Click("Form/Country"));
    const std::string row = "Dropdown List/Viewport/Content/Item [^/]*";
    ASSERT_TRUE(Shot("en_us", "countries", row, 2));
    const auto country = Settled(row, 2);
    ASSERT_TRUE(country);
    std::smatch item;  // rows are "Item <index>: <name>"
    ASSERT_TRUE(std::regex_search(country->path, item, std::regex(R"(Item (\d+): )")));
    const int countryIndex = std::stoi(item[1]);
    ASSERT_TRUE(Click(row, 2));
    // the avatar grid, its fifth avatar
    ASSERT_TRUE(Click("EditProfileScreen/BtnAvatar"));
    ASSERT_TRUE(Shot("en_us", "avatars", "AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Click("AvatarPrefab/Button(#[0-9]+)?", 4));
    ASSERT_TRUE(Click("AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Click("Form/BtnSave"));
    ASSERT_TRUE(Click("ProfileScreen/BtnBack"));

    // settings, over the daily menu
    ASSERT_TRUE(Click("Game/DailyButton/BtnDaily"));
    ASSERT_TRUE(Shot("en_us", "daily", "Menu/Panel/Settings"));
    ASSERT_TRUE(Click("Menu/Panel/Settings"));
    ASSERT_TRUE(Shot("en_us", "settings", "BtnLanguage"));
    ASSERT_TRUE(Click("BtnLanguage"));
    ASSERT_TRUE(Shot("en_us", "language", "Languages/PtBr"));
    ASSERT_TRUE(Click("Languages/PtBr"));
    ASSERT_TRUE(Shot("pt_br", "language", "Languages/PtBr"));
    ASSERT_TRUE(Click("LanguageScreen/Panel/BtnClose"));

    // the music slider, its handle dragged from the right end to a quarter of its track
    const auto slider = Settled("MusicSlider");
    ASSERT_TRUE(slider) << Failure();
    const int y = slider->Cy(), from = slider->x1 - 4, to = slider->x0 + (slider->x1 - slider->x0) / 4;
    ASSERT_TRUE(MoveTo(from, y));
    ASSERT_EQ(x.Xdotool({"mousedown", "1"}), 0);
    for (int i = 1; i <= 6; ++i) ASSERT_TRUE(MoveTo(from + (to - from) * i / 6, y));
    ASSERT_EQ(x.Xdotool({"mouseup", "1"}), 0);
    Quiet();
    ASSERT_TRUE(Shot("pt_br", "settings", "BtnLanguage"));
    ASSERT_TRUE(Click("Canvas/Settings/Panel/BtnClose"));
    ASSERT_TRUE(Shot("pt_br", "daily", "Menu/Panel/Settings"));

    // the same screens in Portuguese
    ASSERT_TRUE(Click("Menu/Panel/Close"));
    ASSERT_TRUE(Shot("pt_br", "game", avatar));
    ASSERT_TRUE(Click(avatar));
    ASSERT_TRUE(Shot("pt_br", "profile", "ProfileScreen/BtnEdit"));
    ASSERT_TRUE(Click("ProfileScreen/BtnEdit"));
    ASSERT_TRUE(Shot("pt_br", "editprofile", "Form/BtnSave"));
    ASSERT_TRUE(Click("EditProfileScreen/BtnAvatar"));
    ASSERT_TRUE(Shot("pt_br", "avatars", "AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Click("AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Click("EditProfileScreen/BtnBack"));
    ASSERT_TRUE(Click("ProfileScreen/BtnBack"));
    ASSERT_TRUE(Settled(avatar)) << Failure();

    // closing the window is quitting: the cloud applies what it holds
    kill(app, SIGTERM);
    int status = 0;
    waitpid(app, &status, 0);
    app = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "the client did not leave on its own" << Failure();
    EXPECT_EQ(WEXITSTATUS(status), 0) << Failure();

    DeviceSettings kept;
    ASSERT_TRUE(kept.Open(data));
    const float music = AudioOptions::StoredPosition(kept, AudioOptions::MUSIC_KEY);
    EXPECT_GT(music, 0.1f);
    EXPECT_LT(music, 0.45f) << "the handle was dragged to a quarter of the track";
    EXPECT_FLOAT_EQ(AudioOptions::StoredPosition(kept, AudioOptions::EFFECTS_KEY), AudioOptions::DEFAULT_POSITION);

    Art::BuildAll(Assets::Get(), 0.1f);  // the avatar pictures the record names (small: only their names matter)
    Launch second(data);
    ASSERT_TRUE(second.HomeShown());
    const DAO& dao = *DAO::instance;
    EXPECT_EQ(dao.language, "pt_br");
    EXPECT_EQ(PlayerPictures::PictureName(dao.playerAvatar), "Avatar_05");
    EXPECT_EQ(dao.playerCountryId, countryIndex);
}
}  // namespace
