#pragma once
// A component that plays one clip through a mixer group: volume, pitch and
// loop as set on it. It stops when hidden or destroyed, and with playOnShow
// it starts each time it is shown (a screen's music switching on with it).
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioMixer.h"
#include "engine/scene/Component.h"
#include "engine/scene/LayoutProps.h"

class SoundPlayer : public Component {
public:
    std::shared_ptr<const AudioClip> clip;
    std::string clipName;                               // used when clip is null: a file or generated sound (AudioClips)
    float volume = 1;                                   // 0..1
    float pitch = 1;                                    // playback speed (and pitch); 1 = as recorded
    bool loop = false;
    std::string mixerGroup = AudioMixer::EFFECTS_GROUP; // "Music" or "Effects"
    bool playOnShow = false;
    AudioMixer* mixer = nullptr;                        // null: AudioMixer::Shared()

    void Play();                                        // from the start (a playing sound restarts)
    void Stop();
    bool IsPlaying() const;
    void SetVolume(float v);                            // also for the sound now playing
    void Configure(const LayoutProps& p);               // layouts: "clip", "volume", "pitch", "loop", "group", "playOnShow"

    void OnShow() override;
    void OnHide() override;
    void OnDestroy() override;

private:
    AudioMixer& Mixer() const { return mixer ? *mixer : AudioMixer::Shared(); }
    Fresh<AudioMixer::VoiceId> voice{0};                // a copy is silent until played
    Fresh<AudioMixer*> playingOn{nullptr};              // the mixer the current voice belongs to
};

// Steps the mixers once a frame (the silent backend ends its voices by game
// time; SDL's forgets finished channels). One per scene, on its root, made
// by the first sound player that plays.
class AudioSystem final : public Component {
public:
    static AudioSystem& Of(Scene& scene);
    void Track(AudioMixer* mixer);                      // stepped along with the shared mixer

    void OnCreate() override;
    void OnDestroy() override;

private:
    Fresh<std::vector<AudioMixer*>> mixers;
    Fresh<uint64_t> hook{0};
};
