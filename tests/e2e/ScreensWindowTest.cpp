// The real client in a window under Xvfb, driven by real mouse events
// (xdotool) where it reports its controls settled, on a fresh data folder:
// consent, the day's streak prize, the lobby, a game's table, the game
// screen -> profile -> edit profile (the country list opened and a country
// taken, an avatar chosen, saved) -> settings (Portuguese chosen, the music
// slider dragged) -> back, and the same screens again in Portuguese. Every
// screen it passes is grabbed into <build>/screens/<language>-<screen>.png.
// A second, headless launch on the same folder then finds what the window
// saved: the profile and the language in the embedded cloud's record, the
// slider's position in the device settings file.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>

#include "engine/assets/Assets.h"
#include "game/art/Art.h"
#include "game/core/DAO.h"
#include "game/core/PlayerPictures.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "tests/e2e/Launch.h"
#include "tests/support/ReportedWindow.h"

namespace {
class ScreensWindow : public ReportedWindow {
protected:
    // Waits for `path` to settle, then grabs what the player sees as <language>-<name>.png.
    bool Seen(const std::string& language, const std::string& name, const std::string& path) {
        if (!Settled(path)) return false;
        Shot(language + "-" + name);
        return true;
    }
    // The index of the nth row (from 0) of a list, in the order the rows settled since the last press; -1 if none.
    int NthRow(const std::string& row, int nth) {
        const std::string text = ReadFile(out).substr(pressedAt);
        const std::regex shown("button: \\S*" + row + "(\\d+): ");
        int seen = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), shown), end; it != end; ++it)
            if (seen++ == nth) return std::stoi((*it)[1]);
        return -1;
    }
    bool MoveTo(int px, int py) { return x.Xdotool({"mousemove", "--window", window, std::to_string(px), std::to_string(py)}) == 0; }
};

TEST_F(ScreensWindow, ProfileAndSettingsChangesMadeWithTheMouseOutliveARestart) {
    shots = std::filesystem::path(std::getenv("SCRATCH_BIN_DIR")).parent_path() / "screens";
    const std::string data = (dir / "data").string();
    // English at first start, whatever this machine's own language is.
    ASSERT_TRUE(Launch({"--seed", "5", "--data-dir", data}, {"LC_ALL=en_US.UTF-8", "LANG=en_US.UTF-8"}));

    // A first start asks for the terms first, and a first login has the day's streak prize waiting.
    ASSERT_TRUE(Tap("TermScreen/Panel/BtnAccept", 40, "en_us-consent"));
    ASSERT_TRUE(Tap("DailyStreak/Panel/Claim", 20, "en_us-streak"));
    // the lobby, its first game, its first table: the game screen
    ASSERT_TRUE(Seen("en_us", "lobby", "Lobby/MenuBot/BtnSettings"));
    ASSERT_TRUE(Tap("Catalog/Viewport/Content/Double0/Up"));
    ASSERT_TRUE(Tap("BetChoose/Tier0", 20, "en_us-tables"));

    const std::string avatar = "Game/\\S*TopMenu/Avatar";
    ASSERT_TRUE(Tap(avatar, 20, "en_us-game"));
    ASSERT_TRUE(Tap("ProfileScreen/BtnEdit", 20, "en_us-profile"));
    ASSERT_TRUE(Seen("en_us", "editprofile", "Form/BtnSave"));

    // the country list, opened where the chosen country is, and its third row taken (rows are "Item <index>: <name>")
    const std::string row = "Dropdown List/Viewport/Content/Item ";
    ASSERT_TRUE(Press("Form/Country"));
    ASSERT_TRUE(Settled(row + "\\d+: [^/]*", 20, true));
    Shot("en_us-countries");
    const int country = NthRow(row, 2);
    ASSERT_GE(country, 0);
    ASSERT_TRUE(Tap(row + std::to_string(country) + ": [^/]*"));
    // the avatar grid, its fifth avatar
    ASSERT_TRUE(Tap("EditProfileScreen/BtnAvatar"));
    ASSERT_TRUE(Seen("en_us", "avatars", "AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Press("AvatarPrefab/Button#5"));
    ASSERT_TRUE(Tap("AvatarPopUp/BtnClose"));
    ASSERT_TRUE(Tap("Form/BtnSave"));
    ASSERT_TRUE(Tap("ProfileScreen/BtnBack"));

    // settings, over the daily menu
    ASSERT_TRUE(Tap("Game/DailyButton/BtnDaily"));
    ASSERT_TRUE(Tap("Menu/Panel/Settings", 20, "en_us-daily"));
    ASSERT_TRUE(Tap("BtnLanguage", 20, "en_us-settings"));
    ASSERT_TRUE(Press("Languages/PtBr", 20, "en_us-language"));
    ASSERT_TRUE(Tap("LanguageScreen/Panel/BtnClose", 20, "pt_br-language"));

    // the music slider, its handle dragged from the right end to a quarter of its track
    const auto slider = Bounds("MusicSlider");
    ASSERT_TRUE(slider);
    const int y = (slider->top + slider->bottom) / 2, from = slider->right - 4,
              to = slider->left + (slider->right - slider->left) / 4;
    ASSERT_TRUE(MoveTo(from, y));
    ASSERT_EQ(x.Xdotool({"mousedown", "1"}), 0);
    for (int i = 1; i <= 6; ++i) ASSERT_TRUE(MoveTo(from + (to - from) * i / 6, y));
    ASSERT_EQ(x.Xdotool({"mouseup", "1"}), 0);
    ASSERT_TRUE(Seen("pt_br", "settings", "BtnLanguage"));
    ASSERT_TRUE(Tap("Canvas/Settings/Panel/BtnClose"));
    ASSERT_TRUE(Seen("pt_br", "daily", "Menu/Panel/Settings"));

    // the same screens in Portuguese
    ASSERT_TRUE(Tap("Menu/Panel/Close"));
    ASSERT_TRUE(Tap(avatar, 20, "pt_br-game"));
    ASSERT_TRUE(Tap("ProfileScreen/BtnEdit", 20, "pt_br-profile"));
    ASSERT_TRUE(Seen("pt_br", "editprofile", "Form/BtnSave"));
    ASSERT_TRUE(Tap("EditProfileScreen/BtnAvatar"));
    ASSERT_TRUE(Tap("AvatarPopUp/BtnClose", 20, "pt_br-avatars"));
    ASSERT_TRUE(Tap("EditProfileScreen/BtnBack"));
    ASSERT_TRUE(Tap("ProfileScreen/BtnBack"));
    ASSERT_TRUE(Settled(avatar));

    // closing the window is quitting: the cloud applies what it holds
    kill(app, SIGTERM);
    int status = 0;
    ASSERT_TRUE(Exited(status, 20)) << "the client did not leave on SIGTERM";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << ReadFile(err);

    DeviceSettings kept;
    ASSERT_TRUE(kept.Open(data));
    const float music = AudioOptions::StoredPosition(kept, AudioOptions::MUSIC_KEY);
    EXPECT_GT(music, 0.1f);
    EXPECT_LT(music, 0.45f) << "the handle was dragged to a quarter of the track";
    EXPECT_FLOAT_EQ(AudioOptions::StoredPosition(kept, AudioOptions::EFFECTS_KEY), AudioOptions::DEFAULT_POSITION);

    Art::BuildAll(Assets::Get(), 0.1f);  // the avatar pictures the record names (small: only their names matter)
    ::Launch second(data);
    ASSERT_TRUE(second.HomeShown());
    const DAO& dao = *DAO::instance;
    EXPECT_EQ(dao.language, "pt_br");
    EXPECT_EQ(PlayerPictures::PictureName(dao.playerAvatar), "Avatar_05");
    EXPECT_EQ(dao.playerCountryId, country);
}
}  // namespace
