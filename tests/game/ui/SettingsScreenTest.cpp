// The settings screen on the game screen, through the navigation: it opens
// over the card in play and the close button uncovers the same
// card; the language row shows the language's own name and opens the
// language screen; the two links open the studio's pages.
#include <gtest/gtest.h>

#include "engine/device/Device.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Text.h"
#include "game/screens/Screens.h"
#include "game/screens/Subsystems.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/LocalizationManager.h"
#include "game/ui/ScreenTransitionManager.h"
#include "game/ui/SettingsScreen.h"
#include "game/ui/Terms.h"
#include "tests/engine/audio/SilentMixer.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {

struct Settings : SilentMixer {
    DeviceSettings settings;
    DeviceSettings* previous = DeviceSettings::UseShared(&settings);
    GameScreen g;
    Object* screen = nullptr;
    Settings() {
        const std::string table = LocalizationManager::ReadTable(std::string(SCRATCH_SOURCE_DIR) + "/assets/text/Dictionary.csv");
        g.scene.CreateObject("Localization")->AddComponent<LocalizationManager>(table, "en_US");
        for (const Subsystem& part : Subsystems())  // in the game's order, which decides what is drawn above what
            if (part.name == "localization" || part.name == "settings") {
                EXPECT_TRUE(Screens::LoadSubsystem(*g.canvas, part.name).Ok()) << part.name;
            }
        screen = g.canvas->Find("Settings");
        EXPECT_NE(screen, nullptr);
        g.Frames(1);
    }
    ~Settings() { DeviceSettings::UseShared(previous); }
    // A real press at the centre of the object at path (from the settings, or from the canvas when it starts with "/").
    void Press(const std::string& path) {
        Object* at = path[0] == '/' ? g.canvas->Find(path.substr(1)) : screen->Find(path);
        ASSERT_NE(at, nullptr) << path;
        const Vec2 centre = RectMath::WorldRect(*at).Center();
        g.input.Dispatch(PointerEvent::Down(centre, 3));
        g.input.Dispatch(PointerEvent::Up(centre, 3));
        g.Advance(0.5);  // the transition's animations
    }
    void Open() {  // what the menu's settings link asks
        ScreenTransitionManager::instance->StartTransition(screen, "POPUPIN");
        g.Advance(0.5);
    }
    std::string LanguageShown() const { return screen->Find(SettingsScreen::Paths::LANGUAGE_NAME)->GetComponent<Text>()->GetText(); }
};

}  // namespace

TEST(SettingsScreen, OpensOverTheCardInPlayAndClosesBackToIt) {
    Settings s;
    EXPECT_FALSE(s.screen->IsActive());
    s.g.ScratchMainAbove(0.2f);
    const ScratchSurface* card = &s.g.MainSurface();
    const float erased = card->ErasedFraction();
    s.Open();
    EXPECT_TRUE(s.screen->IsActiveInHierarchy());
    EXPECT_TRUE(s.g.screen->IsActiveInHierarchy()) << "the game stays beneath";
    s.Press(SettingsScreen::Paths::CLOSE_BUTTON);
    EXPECT_FALSE(s.screen->IsActiveInHierarchy());
    EXPECT_TRUE(s.g.screen->IsActiveInHierarchy());
    EXPECT_EQ(&s.g.MainSurface(), card) << "the same card, not a new one";
    EXPECT_EQ(s.g.MainSurface().ErasedFraction(), erased);
}

TEST(SettingsScreen, TheLanguageRowShowsTheLanguageAndOpensItsScreen) {
    Settings s;
    s.Open();
    EXPECT_EQ(s.LanguageShown(), "English (US)");
    s.g.Dao().language = "pt_br";
    s.g.Hub().CallLanguageSelected();
    EXPECT_EQ(s.LanguageShown(), "Português (Brasil)");
    Object* language = s.g.canvas->Find("LanguageScreen");
    ASSERT_NE(language, nullptr);
    s.Press(SettingsScreen::Paths::LANGUAGE_BUTTON);
    EXPECT_TRUE(language->IsActiveInHierarchy());
    EXPECT_TRUE(s.screen->IsActiveInHierarchy()) << "over the settings, which stay beneath";
    // Drawn above the settings, so a press reaches its buttons.
    s.Press("/LanguageScreen/Panel/Languages/EnUs");
    EXPECT_EQ(s.g.Dao().language, "en_us");
    EXPECT_EQ(s.LanguageShown(), "English (US)");
    // Its close leads back to the settings, whose close then leads back to the game.
    s.Press("/LanguageScreen/Panel/BtnClose");
    EXPECT_FALSE(language->IsActiveInHierarchy());
    EXPECT_EQ(ScreenTransitionManager::instance->currentscreen, s.screen);
    s.Press(SettingsScreen::Paths::CLOSE_BUTTON);
    EXPECT_FALSE(s.screen->IsActiveInHierarchy());
    EXPECT_FALSE(language->IsActiveInHierarchy());
    EXPECT_EQ(ScreenTransitionManager::instance->currentscreen, s.g.screen);
}

TEST(SettingsScreen, TermsAndPrivacyOpenTheStudiosPages) {
    Settings s;
    std::vector<std::string> opened;
    Device::SetUrlHandler([&](const std::string& url) { opened.push_back(url); });
    const std::string keep = Terms::studio;
    Terms::studio = "https://studio.example";
    s.Open();
    s.Press(SettingsScreen::Paths::TERMS_BUTTON);
    s.Press(SettingsScreen::Paths::PRIVACY_BUTTON);
    EXPECT_EQ(opened, (std::vector<std::string>{"https://studio.example/docs/veltrosa_terms.html",
                                                "https://studio.example/docs/veltrosa_privacypolicy.html"}));
    Terms::studio = keep;
    Device::SetUrlHandler({});
}
