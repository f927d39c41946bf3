#pragma once
// The game's named sounds. Each entry of `sounds` gets its own sound player
// on the manager's object when the manager is created; Play(name) starts the
// first entry of that name from its beginning. The game asks for "Win" when
// a card wins; every button press plays "Click"; the scratch surfaces keep
// "Scratch" going while they are being erased (Sustain). Music belongs to
// the screens' own sound players (a screen's music starts when it is shown).
//
// Layouts ("AudioManager"): "sounds": [{"name", "clip", "group", "volume",
// "pitch", "loop"}, ...]; "clip" is a sound of AudioClips (a file in the
// sounds folder or a generated one), "group" "Music" or "Effects".
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/core/Signal.h"
#include "engine/scene/LayoutProps.h"
#include "engine/scene/Singleton.h"

class SoundPlayer;

struct Sound {
    std::string mixerGroup = AudioMixer::EFFECTS_GROUP;  // the group it plays through
    std::string name;                                    // what Play looks for
    std::string clipName;                                // the AudioClips sound, when clip is null
    std::shared_ptr<const AudioClip> clip;               // the sound itself (found by clipName on creation)
    float volume = 1;                                    // 0..1
    float pitch = 1;
    bool loop = false;
    SoundPlayer* source = nullptr;                       // made for the entry when the manager is created
};

class AudioManager : public Singleton<AudioManager> {
public:
    static constexpr const char* WIN = "Win";            // the one entry the game's code needs
    static constexpr const char* CLICK = "Click";        // played by every button press
    static constexpr const char* SCRATCH = "Scratch";    // kept going while a surface is erased

    std::vector<Sound> sounds;
    AudioMixer* mixer = nullptr;                         // null: AudioMixer::Shared()

    void Play(const std::string& name);                  // the first entry so named, from its start; an unknown name does nothing
    void Stop(const std::string& name);                  // that entry's player, if playing
    bool IsPlaying(const std::string& name) const;
    // Starts the (looping) entry unless it plays already, and keeps it on for
    // `seconds` more; it stops once that long passes with no further call.
    // Repeated calls never restart it, so a steady stream of calls is one
    // unbroken sound.
    void Sustain(const std::string& name, double seconds);
    const Sound* Find(const std::string& name) const;    // the entry Play would use; null when none

    void Configure(const LayoutProps& p);                // layouts: "sounds"

    void OnCreate() override;                            // a player per entry; listens to every button press
    void OnFrame(float dt) override;                     // ends sustained sounds whose time ran out
    void OnDestroy() override;

private:
    struct Held {
        std::string name;
        double until;                                    // game time at which it stops
    };
    Sound* FindEntry(const std::string& name);
    std::vector<Held> held;
    Subscriptions subs;
};
