/*
 * Checks the path of a sound from slider position to decibels to gain, from player through mixer
 * group to voice, and from file to samples. The fixture tests play on a silent backend whose
 * history and current gains are read back in place of listening. They start sounds, then advance
 * the scene to see which voices have ended. The two SDL tests use the real backend instead and
 * choose its driver through an environment variable, which belongs to the whole process.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>

#include "engine/audio/AudioClips.h"
#include "engine/audio/AudioMixer.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "tests/engine/audio/SilentMixer.h"

namespace {
// Step length handed to Scene::Advance; 0.2 s is twelve such steps.
constexpr double FRAME = 1.0 / 60;

// A flat clip for tests that look at names and lengths, not at the sound. The sample count is
// seconds times the clip's own default rate, cut to a whole number.
std::shared_ptr<AudioClip> Tone(const char* name, double seconds) {
    auto clip = std::make_shared<AudioClip>();
    clip->name = name;
    clip->samples.assign(static_cast<size_t>(seconds * clip->sampleRate), 1000);
    return clip;
}

// A 440 Hz sine at half scale: every sample differs from its neighbours, so a
// lost, swapped or reordered byte shows.
std::shared_ptr<AudioClip> Sine(const char* name, double seconds) {
    // Tone supplies the name and the right number of samples; the loop then overwrites each one. A
    // peak of 16000 fits int16_t, so the cast loses nothing.
    auto clip = Tone(name, seconds);
    for (size_t i = 0; i < clip->samples.size(); ++i)
        clip->samples[i] = static_cast<int16_t>(std::lround(16000 * std::sin(2 * std::numbers::pi * 440 * i / clip->sampleRate)));
    return clip;
}

// The mixer and the `silent` pointer come from SilentMixer. Base classes are built before members
// and destroyed after them, which is what gives the scene a mixer for its whole life.
struct AudioTest : testing::Test, SilentMixer {
    Scene scene{std::make_unique<ManualTimeSource>()};  // after the mixer: players stop before it goes

    // Returns the player ready but not started, so a test can still set loop, volume or pitch
    // before it calls Play. The caller does not own the pointer.
    SoundPlayer* Player(const char* name, std::shared_ptr<const AudioClip> clip, const char* group) {
        auto* p = scene.CreateObject(name)->AddComponent<SoundPlayer>();
        p->clip = std::move(clip);
        p->mixerGroup = group;
        return p;
    }
};
}  // namespace

TEST(AudioLevelsTest, SliderPositionsBecomeTheGamesDecibels) {
    struct Case {
        float position, decibels;
    };
    // The default rule is 40 * log10(position): 0.5 gives 40 * -0.30103 = -12.0412, and 0.1 gives
    // -40.
    for (auto c : {Case{1, 0}, Case{0.5f, -12.0412f}, Case{0.1f, -40}, Case{0.01f, -80}}) {
        SCOPED_TRACE(c.position);
        EXPECT_NEAR(AudioMixer::SliderToDecibels(c.position), c.decibels, 1e-3);
    }
    // Zero has no finite logarithm, so the bottom of the slider is minus infinity and not some
    // large negative number.
    EXPECT_EQ(AudioMixer::SliderToDecibels(0), -INFINITY);
    // The second argument takes the place of the factor 40: 20 * log10(0.5) = -6.0206.
    EXPECT_NEAR(AudioMixer::SliderToDecibels(0.5f, 20), -6.0206f, 1e-3);  // the plain amplitude rule
}

TEST(AudioLevelsTest, DecibelsToGainAndBack) {
    EXPECT_EQ(AudioMixer::DecibelsToLinear(0), 1.0f);
    // Gain is 10 to the power dB / 20, and -6.0206 / 20 = -0.30103 gives 0.5. The default slider
    // rule at one half gives -12.0412 dB, so a gain of 0.25.
    EXPECT_NEAR(AudioMixer::DecibelsToLinear(-6.0206f), 0.5f, 1e-4);
    EXPECT_NEAR(AudioMixer::DecibelsToLinear(-12.0412f), 0.25f, 1e-4);
    // The formula alone would give 0.0001 here, so the exact comparison shows that the floor is
    // cut to zero.
    EXPECT_EQ(AudioMixer::DecibelsToLinear(-80), 0.0f);      // the lowest level is silence
    EXPECT_EQ(AudioMixer::DecibelsToLinear(-INFINITY), 0.0f);
    // A NaN must end as silence, as it would otherwise spread into every gain multiplied by it.
    EXPECT_EQ(AudioMixer::DecibelsToLinear(NAN), 0.0f);
    EXPECT_EQ(AudioMixer::LinearToDecibels(1), 0.0f);
    EXPECT_EQ(AudioMixer::LinearToDecibels(0), -INFINITY);
    EXPECT_NEAR(AudioMixer::LinearToDecibels(0.5f), -6.0206f, 1e-3);
}

TEST_F(AudioTest, ExposedParametersStoreDecibelsAndRefuseUnknownNames) {
    // Starts at 1 so that the 0 read below must have been written by GetFloat.
    float db = 1;
    ASSERT_TRUE(mixer.GetFloat("MusicVolume", db));
    EXPECT_EQ(db, 0.0f);  // full volume until set
    EXPECT_TRUE(mixer.SetFloat("MusicVolume", AudioMixer::SliderToDecibels(0.5f)));
    mixer.GetFloat("MusicVolume", db);
    EXPECT_NEAR(db, -12.0412f, 1e-3);
    EXPECT_NEAR(mixer.GroupGain("Music"), 0.25f, 1e-4);
    // Minus infinity is accepted and stored as MIN_DB, whereas NaN further down is refused.
    EXPECT_TRUE(mixer.SetFloat("EffectsVolume", AudioMixer::SliderToDecibels(0)));  // minus infinity
    mixer.GetFloat("EffectsVolume", db);
    EXPECT_EQ(db, AudioMixer::MIN_DB);
    EXPECT_EQ(mixer.GroupGain("Effects"), 0.0f);

    // The capture has to exist before the refused call, since it sees only lines logged while it
    // is alive.
    LogCapture log;
    EXPECT_FALSE(mixer.SetFloat("MasterVolume", 0));
    EXPECT_TRUE(log.Contains("no exposed parameter \"MasterVolume\""));
    EXPECT_FALSE(mixer.SetFloat("MusicVolume", NAN));
    mixer.GetFloat("MusicVolume", db);
    EXPECT_NEAR(db, -12.0412f, 1e-3);  // kept
    EXPECT_FALSE(mixer.GetFloat("MasterVolume", db));
}

TEST_F(AudioTest, PlayersRouteThroughTheirGroupAndFollowItsLevel) {
    auto* music = Player("Music", Tone("Loop", 2), "Music");
    music->loop = true;
    music->volume = 0.8f;
    auto* effect = Player("Coin", Tone("Coin", 0.5), "Effects");
    effect->pitch = 1.5f;
    music->Play();
    effect->Play();
    // History holds one entry for each start, in order: 0 is the music, 1 the effect.
    ASSERT_EQ(silent->History().size(), 2u);
    EXPECT_EQ(silent->History()[0].clip, "Loop");
    EXPECT_TRUE(silent->History()[0].loop);
    EXPECT_FLOAT_EQ(silent->History()[0].gain, 0.8f);
    EXPECT_FLOAT_EQ(silent->History()[1].pitch, 1.5f);
    // The voice ids are kept because a level change is checked on the running voice, while the
    // history entry tells how it started.
    const auto musicVoice = silent->History()[0].voice, effectVoice = silent->History()[1].voice;

    // A group change reaches what is already playing, and only that group.
    mixer.SetFloat("MusicVolume", AudioMixer::SliderToDecibels(0.5f));
    // A voice's gain is the player's volume times the group's gain: 0.8 * 0.25 = 0.2. The effect
    // has no volume set and its group is untouched, so it stays at 1.
    EXPECT_NEAR(silent->GainOf(musicVoice), 0.8f * 0.25f, 1e-4);
    EXPECT_FLOAT_EQ(silent->GainOf(effectVoice), 1.0f);
    mixer.SetFloat("EffectsVolume", -INFINITY);
    EXPECT_EQ(silent->GainOf(effectVoice), 0.0f);

    // New sounds start at the group's level.
    effect->Play();
    // The second Play added a new entry at the end. Its starting gain is already 0, so no moment
    // of full volume comes before the group level applies.
    EXPECT_EQ(silent->History().back().gain, 0.0f);
}

TEST_F(AudioTest, SoundsEndWithTheirClipLoopsDoNotAndHidingStops) {
    auto* effect = Player("Coin", Tone("Coin", 0.5), "Effects");
    effect->pitch = 2;  // twice as fast: over in 0.25 s
    auto* music = Player("Music", Tone("Loop", 0.5), "Music");
    music->loop = true;
    effect->Play();
    music->Play();
    // 0.2 s is short of the effect's 0.25 s; the next 0.1 s takes it to 0.3 s and past the end.
    scene.Advance(0.2, FRAME);
    EXPECT_TRUE(effect->IsPlaying());
    scene.Advance(0.1, FRAME);
    EXPECT_FALSE(effect->IsPlaying());
    // Ten times the length of the music clip, so only looping can keep it alive.
    scene.Advance(5, FRAME);
    EXPECT_TRUE(music->IsPlaying());
    // Hiding the owner must end even a loop, and the count of zero shows that the backend let go
    // of the voice too.
    music->Owner()->SetActive(false);
    EXPECT_FALSE(music->IsPlaying());
    EXPECT_EQ(silent->PlayingCount(), 0u);
}

TEST_F(AudioTest, PlayOnShowStartsWithTheScreenAndNamedClipsResolve) {
    int generated = 0;
    // Returns null for names it does not make, which is how "NoSuchSound" ends as an error below.
    // The counter shows how often a clip was really built.
    AudioClips::Get().SetGenerator([&generated](std::string_view name) -> std::shared_ptr<const AudioClip> {
        if (name != "CelebrationLoop") return nullptr;
        ++generated;
        return Tone("CelebrationLoop", 2);
    });
    // Built outside the scene and hidden before it is adopted, so that joining the scene starts
    // nothing. Only the later SetActive(true) may trigger playOnShow.
    auto tree = Object::Detached(scene, "Lobby");
    auto* p = tree->AddComponent<SoundPlayer>();
    p->clipName = "CelebrationLoop";  // no file: the generated one
    p->mixerGroup = "Music";
    p->loop = true;
    p->playOnShow = true;
    tree->SetActive(false);
    Object* lobby = scene.Root().Adopt(std::move(tree));
    EXPECT_TRUE(silent->History().empty());
    lobby->SetActive(true);
    ASSERT_EQ(silent->History().size(), 1u);
    EXPECT_EQ(silent->History()[0].clip, "CelebrationLoop");
    EXPECT_TRUE(p->IsPlaying());

    LogCapture log;
    auto* missing = scene.CreateObject("Missing")->AddComponent<SoundPlayer>();
    missing->clipName = "NoSuchSound";
    missing->Play();
    EXPECT_FALSE(missing->IsPlaying());
    EXPECT_TRUE(log.Contains("no sound named \"NoSuchSound\""));

    // A generated clip is made once and kept.
    EXPECT_EQ(AudioClips::Get().Find("CelebrationLoop"), p->clip);
    EXPECT_EQ(generated, 1);
    // AudioClips::Get() is shared between tests, so this one clears it before leaving.
    AudioClips::Get().Clear();
}

TEST(AudioClipTest, WavRoundTripThroughAFile) {
    auto clip = Sine("Coin", 0.6);
    const std::string path = std::string(SCRATCH_BINARY_DIR) + "/audio_roundtrip.wav";
    {
        const auto bytes = clip->ToWav();
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadFile opens it.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                   static_cast<std::streamsize>(bytes.size()));
    }
    auto loaded = AudioClip::LoadFile(path);
    ASSERT_TRUE(loaded);
    // The name comes from the file, without folder or extension, and not from the "Coin" that was
    // saved.
    EXPECT_EQ(loaded->name, "audio_roundtrip");
    EXPECT_EQ(loaded->sampleRate, clip->sampleRate);
    // WAV holds the PCM unchanged, so the samples must match exactly, unlike the Ogg test, which
    // needs tolerances.
    EXPECT_EQ(loaded->samples, clip->samples);

    LogCapture log;
    EXPECT_EQ(AudioClip::LoadFile(std::string(SCRATCH_BINARY_DIR) + "/no_such_sound.ogg"), nullptr);
    EXPECT_TRUE(log.Contains("no sound file"));
}

TEST(AudioClipTest, OggVorbisDecodesToPcm) {
    // tests/data/audio/tone440.ogg: a quarter second of 440 Hz at half scale, mono, 22.05 kHz.
    auto clip = AudioClip::LoadFile(std::string(SCRATCH_TEST_DATA) + "/audio/tone440.ogg");
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name, "tone440");
    EXPECT_EQ(clip->sampleRate, 22050);
    EXPECT_EQ(clip->channels, 1);
    EXPECT_NEAR(clip->Duration(), 0.25, 0.01);
    int peak = 0, crossings = 0;
    for (size_t i = 1; i < clip->samples.size(); ++i) {
        peak = std::max(peak, std::abs(static_cast<int>(clip->samples[i])));
        // Counts sign changes between neighbours, with zero taken as positive. A sine crosses zero
        // twice a cycle, so 440 Hz for 0.25 s gives about 220.
        crossings += (clip->samples[i - 1] < 0) != (clip->samples[i] < 0);
    }
    // Vorbis is lossy, so the peak is only held within a tenth of full scale around one half.
    EXPECT_NEAR(peak, 0.5 * 32767, 0.1 * 32767);
    EXPECT_NEAR(crossings, 2 * 440 * 0.25, 10);  // it is still a 440 Hz tone
}

TEST(SdlAudioBackendTest, WithoutADeviceItIsSilentButKeepsTime) {
    // A driver that cannot exist stands in for a machine with no sound card.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    // Copied at once, because the text getenv points to may be gone after setenv. Later `before`
    // is only tested for null, to tell an unset variable from an empty one.
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    {
        auto backend = std::make_unique<SdlAudioBackend>();
        // The mixer takes ownership of the backend, so a plain pointer is kept to ask it
        // questions. It is good only while the mixer lives.
        SdlAudioBackend* sdl = backend.get();
        AudioMixer mixer(std::move(backend));
        const auto voice = mixer.Play(Tone("Tick", 0.1), "Effects", 1, 1, false);
        EXPECT_TRUE(sdl->IsSilent());
        // A voice id of 0 means nothing was started; even without a device the sound gets a real
        // id.
        EXPECT_NE(voice, 0u);
        EXPECT_TRUE(mixer.IsPlaying(voice));
        // Time still counts: 0.2 s is past the end of the 0.1 s clip, so code waiting for a sound
        // to finish is not stuck.
        mixer.Update(0.2);
        EXPECT_FALSE(mixer.IsPlaying(voice));
    }
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}

TEST(SdlAudioBackendTest, PlaysThroughTheDummyDriver) {
    // SDL's dummy driver consumes sound in real time without hardware, so the
    // real SDL_mixer path (chunk preparation, channels, volumes) runs here too.
    const char* before = std::getenv("SDL_AUDIODRIVER");
    const std::string saved = before ? before : "";
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    {
        SdlAudioBackend backend;
        if (!backend.Open()) GTEST_SKIP() << "SDL dummy audio driver unavailable";
        // Looped, so the voice cannot run out by itself and its end below must come from Stop.
        const auto voice = backend.Play(Sine("Win", 1.6), 0.5f, 1.25f, true);
        ASSERT_NE(voice, 0u);
        EXPECT_TRUE(backend.IsPlaying(voice));
        backend.SetGain(voice, 0.1f);
        backend.Stop(voice);
        EXPECT_FALSE(backend.IsPlaying(voice));
        EXPECT_FALSE(backend.IsSilent());
    }
    if (before) {
        setenv("SDL_AUDIODRIVER", saved.c_str(), 1);
    } else {
        unsetenv("SDL_AUDIODRIVER");
    }
}
