// The volume sliders: slider position to mixer level, the positions kept in
// the device settings file across a restart, the start-up set-up, and a
// settings file that is not one.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/audio/AudioMixer.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Slider.h"
#include "game/ui/AudioOptions.h"
#include "game/ui/DeviceSettings.h"
#include "tests/engine/audio/SilentMixer.h"
#include "tests/support/Wait.h"

namespace fs = std::filesystem;

namespace {

// A settings panel as settings.json builds it, on its own mixer and settings.
struct Panel {
    // The scene owns the tree; root and options are plain pointers into it and are valid as long
    // as the panel lives.
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* root = nullptr;
    AudioOptions* options = nullptr;
    // The tree is built detached and hidden, so the mixer and settings are in place before it
    // joins the scene. The panel borrows both, so the tests declare them ahead of it and they are
    // destroyed after it.
    Panel(AudioMixer& mixer, DeviceSettings& settings) {
        auto tree = Object::Detached(scene, "Settings");
        tree->SetActive(false);
        for (const char* name : {"MusicSlider", "EffectsSlider"}) tree->AddChild(name)->AddComponent<Slider>();
        options = tree->AddComponent<AudioOptions>();
        options->audioMixer = &mixer;
        options->settings = &settings;
        root = scene.Root().Adopt(std::move(tree));
    }
    Slider& Music() const { return *options->musicSlider; }
    Slider& Effects() const { return *options->effectsSlider; }
};

// The start value of 1 matches no level the tests expect, so a failed lookup cannot pass for 0 dB,
// which is full volume.
float Db(const AudioMixer& mixer, const char* parameter) {
    float db = 1;
    EXPECT_TRUE(mixer.GetFloat(parameter, db));
    return db;
}

}  // namespace

// The panel is never shown in this test, so moving a slider must reach the mixer even while the
// panel is hidden.
TEST(AudioOptions, ASliderSetsItsGroupsLevelAtOnce) {
    SilentMixer m;
    DeviceSettings settings;
    Panel panel(m.mixer, settings);
    struct Case {
        float position, decibels;
    };
    // The levels follow 40 x log10(position): 0.5 gives 40 x -0.30103 = -12.0412, and 0.1 gives
    // -40. Position 0 has no finite logarithm and takes the lowest level instead.
    for (const Case c : {Case{1, 0}, Case{0.5f, -12.0412f}, Case{0.1f, -40}, Case{0, AudioMixer::MIN_DB}}) {
        SCOPED_TRACE(c.position);
        panel.Music().SetValue(c.position);
        panel.Effects().SetValue(c.position);
        EXPECT_NEAR(Db(m.mixer, "MusicVolume"), c.decibels, 1e-3);
        EXPECT_NEAR(Db(m.mixer, "EffectsVolume"), c.decibels, 1e-3);
    }
    EXPECT_EQ(AudioOptions::Level(0), AudioMixer::MIN_DB) << "log10(0) is the lowest level, a finite one";
    // A negative position has no logarithm either and is treated like 0.
    EXPECT_EQ(AudioOptions::Level(-1), AudioMixer::MIN_DB);
    // Relies on the loop having ended at position 0.
    EXPECT_EQ(m.mixer.GroupGain("Music"), 0.0f) << "and the lowest level is silence";
}

TEST(AudioOptions, PositionsAreKeptWhenHiddenAndComeBackAfterARestart) {
    TempFolder dir;
    {
        // This inner block destroys the first mixer, settings and panel at its end, so the file is
        // the sole link to the second half of the test.
        SilentMixer m;
        DeviceSettings settings;
        // Open returns false because there is no file yet, but it still sets the folder that the
        // positions are written to later.
        EXPECT_FALSE(settings.Open(dir.Path())) << "nothing kept on a first start";
        Panel panel(m.mixer, settings);
        panel.root->SetActive(true);
        EXPECT_EQ(panel.Music().Value(), 1.0f) << "a device that kept nothing plays at full volume";
        EXPECT_EQ(Db(m.mixer, "MusicVolume"), 0.0f);
        panel.Music().SetValue(0.5f);
        panel.Effects().SetValue(0.1f);
        EXPECT_FALSE(fs::exists(fs::path(dir / DeviceSettings::FILE_NAME))) << "kept only when the panel is hidden";
        // Hiding the panel is what writes the file, so this must come after both sliders are
        // moved.
        panel.root->SetActive(false);
        ASSERT_TRUE(fs::exists(fs::path(dir / DeviceSettings::FILE_NAME)));
    }
    // A restart: a fresh mixer and fresh settings read from the file.
    SilentMixer m;
    DeviceSettings settings;
    ASSERT_TRUE(settings.Open(dir.Path()));
    EXPECT_FLOAT_EQ(settings.GetFloat("MusicVolume"), 0.5f);
    EXPECT_FLOAT_EQ(settings.GetFloat("EffectsVolume"), 0.1f);
    // Start-up sets the mixer from the kept positions before a panel exists, so the sound is right
    // even if the player does not open the settings.
    AudioOptions::SetupSound(settings, m.mixer);
    EXPECT_NEAR(Db(m.mixer, "MusicVolume"), -12.0412f, 1e-3);
    EXPECT_NEAR(Db(m.mixer, "EffectsVolume"), -40, 1e-3);
    Panel panel(m.mixer, settings);
    panel.root->SetActive(true);
    EXPECT_FLOAT_EQ(panel.Music().Value(), 0.5f);
    EXPECT_FLOAT_EQ(panel.Effects().Value(), 0.1f);

    // Moved but the app closed with the panel still shown: the kept positions stay.
    panel.Music().SetValue(0.9f);
    // A second reader of the file sees what a restart would find, while the first panel is still
    // shown and holds 0.9.
    DeviceSettings again;
    again.Open(dir.Path());
    EXPECT_FLOAT_EQ(again.GetFloat("MusicVolume"), 0.5f);
}

TEST(AudioOptions, AFileThatIsNotASettingsFileGivesTheDefaults) {
    TempFolder dir;
    struct Case {
        const char* what;
        std::string text;
    };
    const Case cases[] = {
        {"garbage", "\x01\x02 not json"},
        {"an array", "[0.5, 0.5]"},
        {"too deep", std::string(10000, '[') + std::string(10000, ']')},
        {"too large", "{\"MusicVolume\": 0.5, \"pad\": \"" + std::string(DeviceSettings::MAX_BYTES, 'x') + "\"}"},
        {"cut short", "{\"MusicVolume\": 0.5, \"Effe"},
    };
    // The file is replaced in each round. Two of the texts begin with a readable MusicVolume of
    // 0.5, which must not be kept when the rest is refused.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::ofstream(fs::path(dir / DeviceSettings::FILE_NAME), std::ios::binary) << c.text;
        DeviceSettings settings;
        EXPECT_FALSE(settings.Open(dir.Path()));
        EXPECT_FALSE(settings.HasKey("MusicVolume"));
        SilentMixer m;
        AudioOptions::SetupSound(settings, m.mixer);
        // Without a kept position the set-up falls back to full volume, position 1, which is 0 dB.
        EXPECT_EQ(Db(m.mixer, "MusicVolume"), 0.0f);
    }
    // Values out of range or of the wrong kind are held to what a slider can show.
    std::ofstream(fs::path(dir / DeviceSettings::FILE_NAME))
        << R"({"MusicVolume": 7, "EffectsVolume": "loud", "Other": {"deep": [1]}})";
    DeviceSettings settings;
    // This file is valid JSON with an object at the top, so it opens; its bad values are dealt
    // with one by one. 7 is held to 1, the text counts as no position and gives the default of 1,
    // and the nested object is dropped.
    ASSERT_TRUE(settings.Open(dir.Path()));
    EXPECT_EQ(AudioOptions::StoredPosition(settings, "MusicVolume"), 1.0f);
    EXPECT_EQ(AudioOptions::StoredPosition(settings, "EffectsVolume"), 1.0f);
    EXPECT_FALSE(settings.HasKey("Other"));
    // A number no float can hold reads as the default, never as infinity.
    ASSERT_TRUE(settings.Parse(R"({"MusicVolume": 2e99, "EffectsVolume": -2e99})"));
    // A float ends near 3.4e38. The fallback of 0.5 differs from both ends of the slider, so a
    // value merely clamped to 0 or 1 would not pass.
    EXPECT_EQ(settings.GetFloat("MusicVolume", 0.5f), 0.5f);
    EXPECT_EQ(settings.GetFloat("EffectsVolume", 0.5f), 0.5f);
}
