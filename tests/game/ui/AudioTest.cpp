// The game's sounds on the real game screen with a silent mixer: "Win" on a
// winning card and never on a losing one, a click for every button press,
// the scratching sound held for exactly as long as a stroke erases foil,
// the game's music; and the manager's own rules (first of two same-named
// entries, an unknown name).
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/audio/AudioClips.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/input/PointerEvent.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/Button.h"
#include "game/art/Synth.h"
#include "game/play/CardGenerator.h"
#include "game/play/GameController.h"
#include "game/screens/Screens.h"
#include "game/ui/AudioManager.h"
#include "game/ui/AudioScratch.h"
#include "tests/engine/audio/SilentMixer.h"
#include "tests/game/play/GameScreenFixture.h"

namespace {

// The clips the client plays, for as long as the fixture lives.
struct SynthClips {
    SynthClips() { AudioClips::Get().SetGenerator(Synth::Make); }
    ~SynthClips() { AudioClips::Get().Clear(); }
};

// The game screen with the shipped sounds (audio.json) and the silent mixer
// recording what plays. The mixer and clips outlive the scene.
struct Sounding : SilentMixer, SynthClips {
    GameScreen g;
    AudioManager& manager;
    Sounding() : g(), manager(Load(g)) { silent->ClearHistory(); }

    static AudioManager& Load(GameScreen& g) {
        const Screens::Loaded loaded = Screens::LoadSubsystem(*g.canvas, "settings");
        EXPECT_TRUE(loaded.Ok());
        g.Frames(1);
        EXPECT_NE(AudioManager::instance, nullptr);
        return *AudioManager::instance;
    }
    int Plays(const std::string& clip) const {
        const auto& h = silent->History();
        return static_cast<int>(std::count_if(h.begin(), h.end(), [&](auto& p) { return p.clip == clip; }));
    }
};

bool Kind(const CardOutcome& c, CardKind kind) { return c.kind == kind; }

}  // namespace

TEST(GameSounds, WinPlaysOnAWinningCardAndNeverOnALosingOne) {
    struct Case {
        CardKind kind;
        int wins;
    };
    for (const Case c : {Case{CardKind::WINNER_LOW_PRIZE, 1}, Case{CardKind::LOSER_NO_MATCH, 0}}) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        Sounding s;
        s.g.SeedNextCard([&](const CardOutcome& o) { return Kind(o, c.kind); });
        s.g.Controller().Init();
        s.g.PlayCard();
        s.g.Advance(0.5);
        EXPECT_EQ(s.Plays("Win"), c.wins);
        EXPECT_EQ(s.g.Dao().winsNumber, c.wins);
    }
}

TEST(GameSounds, EveryButtonPressClicksOnceAndADisabledOneIsSilent) {
    Sounding s;
    s.g.Press("Bottom/Bet/BtnAdd");
    EXPECT_EQ(s.Plays("Click"), 1);
    s.g.Press("Top/BtnInfo");               // another screen's link: still one click each
    EXPECT_EQ(s.Plays("Click"), 2);
    Button& add = s.g.ButtonAt("Bottom/Bet/BtnAdd");
    add.SetInteractable(false);
    s.g.Press("Bottom/Bet/BtnAdd");
    EXPECT_EQ(s.Plays("Click"), 2) << "a press that does nothing makes no sound";
}

TEST(GameSounds, ScratchingSoundLastsAsLongAsTheStrokeErases) {
    Sounding s;
    const Rect r = s.g.MainRect();
    const float y = r.y + r.height / 2;
    s.g.input.Dispatch(PointerEvent::Down({r.x + 10, y}, 1));
    s.g.Frames(1);
    EXPECT_TRUE(s.manager.IsPlaying("Scratch")) << "starts with the first erased pixels";
    for (int i = 1; i <= 30; ++i) {                      // half a second of steady strokes
        s.g.input.Dispatch(PointerEvent::Move({r.x + 10 + i * (r.width - 20) / 30, y}, 1));
        s.g.Frames(1);
        ASSERT_TRUE(s.manager.IsPlaying("Scratch")) << "move " << i;
    }
    EXPECT_EQ(s.Plays("Scratch"), 1) << "one unbroken sound, never restarted";
    s.g.input.Dispatch(PointerEvent::Up({r.x + r.width - 10, y}, 1));
    s.g.Advance(AudioScratch::HOLD / 2);
    EXPECT_TRUE(s.manager.IsPlaying("Scratch")) << "a short pause does not cut it";
    s.g.Advance(AudioScratch::HOLD);
    EXPECT_FALSE(s.manager.IsPlaying("Scratch")) << "ends with the stroke";

    // The same row again: the foil there is gone, nothing is erased, no sound.
    s.g.Drag({r.x + 10, y}, {r.x + r.width - 10, y});
    s.g.Frames(1);
    EXPECT_FALSE(s.manager.IsPlaying("Scratch"));
    EXPECT_EQ(s.Plays("Scratch"), 1);
}

TEST(GameSounds, GameMusicLoopsInTheMusicGroupWhileTheScreenIsShown) {
    SilentMixer mixer;
    SynthClips clips;
    GameScreen g;
    const auto& h = mixer.silent->History();
    auto music = std::find_if(h.begin(), h.end(), [](auto& p) { return p.clip == "GameMusic"; });
    ASSERT_NE(music, h.end());
    EXPECT_TRUE(music->loop);
    EXPECT_TRUE(mixer.silent->IsPlaying(music->voice));
    g.screen->SetActive(false);
    EXPECT_FALSE(mixer.silent->IsPlaying(music->voice));
}

TEST(GameSounds, PlayTakesTheFirstEntryOfANameAndIgnoresUnknownNames) {
    SilentMixer mixer;
    Scene scene(std::make_unique<ManualTimeSource>());
    auto clip = [](const char* name) {
        auto c = std::make_shared<AudioClip>();
        c->name = name;
        c->samples.assign(4410, 1000);
        return c;
    };
    // Built detached, as a layout builds it: the list is in place when it is created.
    auto tree = Object::Detached(scene, "Audio");
    auto* manager = tree->AddComponent<AudioManager>();
    for (const char* which : {"first", "second"}) {
        Sound entry;
        entry.name = "Coin";
        entry.clip = clip(which);
        manager->sounds.push_back(entry);
    }
    scene.Root().Adopt(std::move(tree));
    ASSERT_EQ(AudioManager::instance, manager);
    EXPECT_EQ(manager->Owner()->GetComponentsInChildren<SoundPlayer>().size(), 2u) << "a player per entry";

    manager->Play("Coin");
    manager->Play("Coin");
    ASSERT_EQ(mixer.silent->History().size(), 2u);
    EXPECT_EQ(mixer.silent->History()[0].clip, "first");
    EXPECT_EQ(mixer.silent->History()[1].clip, "first") << "only the first entry is ever played";
    EXPECT_EQ(mixer.silent->PlayingCount(), 1u) << "played again from its start, not on top of itself";
    manager->Play("Nope");
    EXPECT_EQ(mixer.silent->History().size(), 2u);
}
