#pragma once
// The game's mixer: two groups, music and effects, each with an exposed
// volume parameter in decibels ("MusicVolume", "EffectsVolume"). 0 dB is
// full volume; -80 dB and below (minus infinity included) is silence; in
// between the gain is 10^(dB/20). Sound players route through a group by
// name, and a change of a group's level reaches the sounds already playing.
//
// The game turns a slider position into decibels as 40 x log10(position)
// (SliderToDecibels): 1 -> 0 dB, 0.5 -> about -12.04 dB, 0.1 -> -40 dB,
// 0 -> minus infinity.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/audio/AudioBackend.h"

class AudioMixer {
public:
    using VoiceId = AudioBackend::VoiceId;

    static constexpr const char* MUSIC_GROUP = "Music";
    static constexpr const char* EFFECTS_GROUP = "Effects";
    static constexpr const char* MUSIC_VOLUME = "MusicVolume";      // exposed parameter of the music group
    static constexpr const char* EFFECTS_VOLUME = "EffectsVolume";  // exposed parameter of the effects group
    static constexpr float MIN_DB = -80;   // the lowest level: silence
    static constexpr float MAX_DB = 20;

    explicit AudioMixer(std::unique_ptr<AudioBackend> backend);

    // The game's mixer, on SDL_mixer (silent without a device). Tests swap in
    // their own with UseShared and put the previous one back after.
    static AudioMixer& Shared();
    static AudioMixer* UseShared(AudioMixer* mixer);            // returns the one it replaces (null: the default)

    bool SetFloat(std::string_view parameter, float decibels);  // false (logged) for an unknown name or NaN
    bool GetFloat(std::string_view parameter, float& decibels) const;  // the stored level, clamped to MIN_DB..MAX_DB
    float GroupGain(std::string_view group) const;              // linear gain of a group (1 for no group)
    bool HasGroup(std::string_view group) const;                // "Music" and "Effects" exist from the start

    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, std::string_view group, float volume, float pitch,
                 bool loop);                                    // 0 when nothing plays; an unknown group plays ungrouped (logged)
    void Stop(VoiceId voice);                                   // an ended or unknown voice is ignored
    bool IsPlaying(VoiceId voice) const;                        // false once it ended or was stopped
    void SetVolume(VoiceId voice, float volume);                // the player's own volume, 0..1
    void Update(double dt);                                     // once a frame (the audio system calls it)
    AudioBackend& Backend() { return *backend; }                // what plays the sound; tests read the silent one

    static float DecibelsToLinear(float decibels);              // 10^(dB/20); MIN_DB or lower gives exactly 0
    static float LinearToDecibels(float linear);                // 20 log10(linear); 0 gives minus infinity
    static float SliderToDecibels(float position, float multiplier = 40);  // multiplier x log10(position)

private:
    struct Group {
        std::string name;
        std::string parameter;
        float decibels = 0;
    };
    struct Voice {
        std::string group;
        float volume;
    };
    Group* FindGroupByParameter(std::string_view parameter);
    const Group* FindGroup(std::string_view group) const;
    float GainFor(const Voice& v) const;

    std::unique_ptr<AudioBackend> backend;
    std::vector<Group> groups;
    std::map<VoiceId, Voice> voices;
};
