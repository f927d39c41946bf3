#pragma once
// What plays sound. The mixer hands a backend final gains (group level x
// player volume, 0..1); backends know nothing of groups or decibels.
//
//   SdlAudioBackend     SDL_mixer; opens the device on the first sound and
//                       falls back to silence (logged once) when there is
//                       none, as on a build server
//   SilentAudioBackend  plays nothing and records what would have played,
//                       with voices that last as long as their clips in game time
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"

class AudioBackend {
public:
    using VoiceId = uint64_t;  // 0 is never a voice

    virtual ~AudioBackend() = default;
    virtual VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) = 0;  // 0 when it cannot
    virtual void Stop(VoiceId voice) = 0;                     // an ended or unknown voice is ignored
    virtual void SetGain(VoiceId voice, float gain) = 0;      // a final gain, 0..1, as Play takes it
    virtual bool IsPlaying(VoiceId voice) const = 0;          // false once the voice ended or was stopped
    virtual void Update(double /*dt*/) {}        // once a frame, from the mixer
    virtual bool IsSilent() const = 0;            // nothing reaches a speaker
    virtual const char* Name() const = 0;         // which backend this is, for diagnostics
};

class SilentAudioBackend final : public AudioBackend {
public:
    struct Played {
        VoiceId voice;
        std::string clip;       // the clip's name
        float gain;             // as first played
        float pitch;
        bool loop;
    };

    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetGain(VoiceId voice, float gain) override;
    bool IsPlaying(VoiceId voice) const override;
    void Update(double dt) override;             // ends voices whose clip has run out
    bool IsSilent() const override { return true; }
    const char* Name() const override { return "silent"; }

    const std::vector<Played>& History() const { return history; }  // every Play, in order
    float GainOf(VoiceId voice) const;           // the current gain of a playing voice; 0 otherwise
    size_t PlayingCount() const { return voices.size(); }
    void ClearHistory() { history.clear(); }

private:
    struct Voice {
        double left;     // seconds of sound still to play (ignored when looping)
        bool loop;
        float gain;
    };
    std::map<VoiceId, Voice> voices;
    std::vector<Played> history;
    VoiceId next = 1;
};

class SdlAudioBackend final : public AudioBackend {
public:
    SdlAudioBackend() = default;
    ~SdlAudioBackend() override;
    SdlAudioBackend(const SdlAudioBackend&) = delete;
    SdlAudioBackend& operator=(const SdlAudioBackend&) = delete;

    VoiceId Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch, bool loop) override;
    void Stop(VoiceId voice) override;
    void SetGain(VoiceId voice, float gain) override;
    bool IsPlaying(VoiceId voice) const override;
    void Update(double dt) override;
    bool IsSilent() const override { return !open; }
    const char* Name() const override { return open ? "sdl_mixer" : "sdl_mixer (no device)"; }

    bool Open();                                 // done lazily by the first Play; false when there is no device

private:
    struct ChunkKey {
        const AudioClip* clip;
        int pitchMilli;                          // pitch x 1000: SDL_mixer has no pitch, so each pitch is a resampled chunk
        bool operator<(const ChunkKey& o) const { return clip != o.clip ? clip < o.clip : pitchMilli < o.pitchMilli; }
    };
    struct Chunk {
        std::shared_ptr<const AudioClip> clip;   // kept alive while its chunk is cached
        void* chunk;                             // Mix_Chunk*
    };
    void* ChunkFor(const std::shared_ptr<const AudioClip>& clip, float pitch);

    bool tried = false;
    bool open = false;
    SilentAudioBackend fallback;                 // keeps voices honest when there is no device
    std::map<ChunkKey, Chunk> chunks;
    std::vector<VoiceId> channelVoice;           // which voice each mixer channel carries
    VoiceId next = 1;
};
