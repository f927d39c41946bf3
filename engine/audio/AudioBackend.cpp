/*
 * Plays clips through SDL_mixer, or only keeps time for them in the silent backend. The SDL
 * backend opens the device at the first Play of a clip with samples; from then on the outcome is
 * settled, and voices live either on mixer channels or in the fallback. Chunks are prepared once
 * per clip and rounded pitch and kept until destruction. A voice on the mixer is found by
 * searching channelVoice for its id.
 */
#include "engine/audio/AudioBackend.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

namespace {
constexpr int CHANNELS = 32;  // voices at once: effects overlap freely, music takes one

// SDL_mixer has no pitch control: a pitched sound is the clip resampled.
AudioClip Resampled(const AudioClip& clip, float pitch) {
    AudioClip out;
    out.name = clip.name;
    out.sampleRate = clip.sampleRate;
    out.channels = clip.channels;
    const size_t frames = clip.Frames();
    // A pitch of 2 halves the frame count and 0.5 doubles it. The sample rate stays as it was, so
    // speed and pitch change together.
    const auto outFrames = static_cast<size_t>(std::floor(frames / pitch));
    out.samples.resize(outFrames * clip.channels);
    for (size_t f = 0; f < outFrames; ++f) {
        const double src = f * static_cast<double>(pitch);
        // Output frame 3 at pitch 1.5 falls at source position 4.5, halfway between frames 4 and
        // 5; the min below keeps the second neighbour inside the clip at its end.
        const auto i0 = static_cast<size_t>(src);
        const size_t i1 = std::min(i0 + 1, frames - 1);
        const double t = src - i0;
        for (int c = 0; c < clip.channels; ++c) {
            const double a = clip.samples[i0 * clip.channels + c], b = clip.samples[i1 * clip.channels + c];
            out.samples[f * clip.channels + c] = static_cast<int16_t>(std::lround(a + (b - a) * t));
        }
    }
    return out;
}
}  // namespace

// --- SilentAudioBackend --------------------------------------------------

AudioBackend::VoiceId SilentAudioBackend::Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch,
                                               bool loop) {
    if (!clip) return 0;
    const VoiceId id = next++;
    // A pitch of zero or less counts as 1. A two-second clip at pitch 2 lasts one second.
    const double p = pitch > 0 ? pitch : 1;
    voices[id] = Voice{clip->Duration() / p, loop, gain};
    history.push_back(Played{id, clip->name, gain, pitch, loop});
    return id;
}

void SilentAudioBackend::Stop(VoiceId voice) { voices.erase(voice); }

void SilentAudioBackend::SetGain(VoiceId voice, float gain) {
    if (auto it = voices.find(voice); it != voices.end()) it->second.gain = gain;
}

bool SilentAudioBackend::IsPlaying(VoiceId voice) const { return voices.count(voice) > 0; }

float SilentAudioBackend::GainOf(VoiceId voice) const {
    auto it = voices.find(voice);
    return it != voices.end() ? it->second.gain : 0;
}

void SilentAudioBackend::Update(double dt) {
    for (auto it = voices.begin(); it != voices.end();) {
        if (!it->second.loop) it->second.left -= dt;
        // Repeated subtraction of dt can leave a tiny remainder where zero is meant, so a voice
        // with 1e-9 seconds or less to go counts as finished.
        if (!it->second.loop && it->second.left <= 1e-9) {
            it = voices.erase(it);
        } else {
            ++it;
        }
    }
}

// --- SdlAudioBackend -----------------------------------------------------

SdlAudioBackend::~SdlAudioBackend() {
    if (!open) return;
    // Channels are halted before their chunks are freed, and the chunks are freed while the mixer
    // is still open.
    Mix_HaltChannel(-1);
    for (auto& [key, c] : chunks) Mix_FreeChunk(static_cast<Mix_Chunk*>(c.chunk));
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioBackend::Open() {
    // One attempt only: a failure is remembered, so it is logged once and later sounds go straight
    // to the fallback.
    if (tried) return open;
    tried = true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LOG_WARN("audio: no audio device ({}); sound is silent", SDL_GetError());
        return false;
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        LOG_WARN("audio: cannot open the audio device ({}); sound is silent", Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_AllocateChannels(CHANNELS);
    channelVoice.assign(CHANNELS, 0);
    open = true;
    LOG_INFO("audio: playing through {}", SDL_GetCurrentAudioDriver());
    return true;
}

void* SdlAudioBackend::ChunkFor(const std::shared_ptr<const AudioClip>& clip, float pitch) {
    // 1.2501 and 1.2504 both give 1250 and share a chunk, made at whichever pitch came first.
    const ChunkKey key{clip.get(), static_cast<int>(std::lround(pitch * 1000))};
    if (auto it = chunks.find(key); it != chunks.end()) return it->second.chunk;
    const bool plain = key.pitchMilli == 1000;
    const std::vector<uint8_t> wav = plain ? clip->ToWav() : Resampled(*clip, pitch).ToWav();
    // Loading through a WAV image lets SDL_mixer convert to the device's format.
    Mix_Chunk* chunk = Mix_LoadWAV_RW(SDL_RWFromConstMem(wav.data(), static_cast<int>(wav.size())), 1);
    if (!chunk) {
        LOG_WARN("audio: cannot prepare \"{}\": {}", clip->name, Mix_GetError());
        return nullptr;
    }
    // Holding the clip keeps its address from being reused by another clip, which would then match
    // this key.
    chunks[key] = Chunk{clip, chunk};
    return chunk;
}

AudioBackend::VoiceId SdlAudioBackend::Play(const std::shared_ptr<const AudioClip>& clip, float gain, float pitch,
                                            bool loop) {
    if (!clip || clip->samples.empty()) return 0;
    if (!Open()) return fallback.Play(clip, gain, pitch, loop);
    auto* chunk = static_cast<Mix_Chunk*>(ChunkFor(clip, pitch > 0 ? pitch : 1));
    if (!chunk) return 0;
    const int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0 || channel >= CHANNELS) {
        LOG_WARN("audio: no free channel for \"{}\" ({})", clip->name, Mix_GetError());
        return 0;
    }
    // Gain 0.5 gives 64 of SDL_mixer's 128.
    Mix_Volume(channel, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
    const VoiceId id = next++;
    // Overwrites the id of a sound that ended on this channel, so the older voice is no longer
    // found.
    channelVoice[channel] = id;
    return id;
}

void SdlAudioBackend::Stop(VoiceId voice) {
    if (!open) return fallback.Stop(voice);
    for (int c = 0; c < CHANNELS; ++c)
        if (channelVoice[c] == voice) {
            Mix_HaltChannel(c);
            channelVoice[c] = 0;
        }
}

void SdlAudioBackend::SetGain(VoiceId voice, float gain) {
    if (!open) return fallback.SetGain(voice, gain);
    for (int c = 0; c < CHANNELS; ++c)
        if (channelVoice[c] == voice)
            Mix_Volume(c, static_cast<int>(std::lround(std::clamp(gain, 0.0f, 1.0f) * MIX_MAX_VOLUME)));
}

// A finished voice keeps its id on the channel until the channel is reused, so the channel itself
// is asked whether it still sounds.
bool SdlAudioBackend::IsPlaying(VoiceId voice) const {
    if (!open) return fallback.IsPlaying(voice);
    for (int c = 0; c < CHANNELS; ++c)
        if (channelVoice[c] == voice) return Mix_Playing(c) != 0;
    return false;
}

void SdlAudioBackend::Update(double dt) {
    // SDL_mixer advances its sounds by itself; only the fallback's voices need dt to run down.
    if (!open) fallback.Update(dt);
}
