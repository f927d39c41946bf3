/*
 * Turns group levels in decibels and per-voice volumes into the single linear gain a backend
 * takes. Play works out that gain and remembers the voice's group and volume, so that SetFloat and
 * SetVolume can work it out again while the sound runs. Update drops the records of voices the
 * backend has finished with, so they pile up unless it is called regularly. Shared gives one
 * common mixer unless UseShared has put another in its place.
 */
#include "engine/audio/AudioMixer.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"

AudioMixer::AudioMixer(std::unique_ptr<AudioBackend> b) : backend(std::move(b)) {
    // Both groups begin at 0 dB, a gain of 1.
    groups.push_back(Group{MUSIC_GROUP, MUSIC_VOLUME, 0});
    groups.push_back(Group{EFFECTS_GROUP, EFFECTS_VOLUME, 0});
}

namespace {
AudioMixer* sharedOverride = nullptr;
}

AudioMixer& AudioMixer::Shared() {
    if (sharedOverride) return *sharedOverride;
    static AudioMixer mixer(std::make_unique<SdlAudioBackend>());
    return mixer;
}

// Ownership stays with the caller: the mixer must outlive its use here, and passing the returned
// pointer back restores the earlier state.
AudioMixer* AudioMixer::UseShared(AudioMixer* mixer) {
    AudioMixer* before = sharedOverride;
    sharedOverride = mixer;
    return before;
}

float AudioMixer::DecibelsToLinear(float dB) {
    // The lowest level is true silence rather than a very small gain.
    if (std::isnan(dB) || dB <= MIN_DB) return 0;
    // -20 dB gives 10 to the power -1, a gain of 0.1.
    return std::pow(10.0f, std::min(dB, MAX_DB) / 20);
}

float AudioMixer::LinearToDecibels(float linear) {
    if (!(linear > 0)) return -INFINITY;
    return 20 * std::log10(linear);
}

float AudioMixer::SliderToDecibels(float position, float multiplier) {
    if (!(position > 0)) return -INFINITY;  // log10(0): the mixer takes it as its lowest level
    // With a multiplier of 20, position 0.5 gives about -6 dB and position 1 gives 0 dB.
    return multiplier * std::log10(position);
}

AudioMixer::Group* AudioMixer::FindGroupByParameter(std::string_view parameter) {
    for (auto& g : groups)
        if (g.parameter == parameter) return &g;
    return nullptr;
}

const AudioMixer::Group* AudioMixer::FindGroup(std::string_view name) const {
    for (auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

bool AudioMixer::HasGroup(std::string_view group) const { return FindGroup(group) != nullptr; }

bool AudioMixer::SetFloat(std::string_view parameter, float decibels) {
    Group* g = FindGroupByParameter(parameter);
    if (!g) {
        LOG_WARN("audio: the mixer has no exposed parameter \"{}\"", parameter);
        return false;
    }
    if (std::isnan(decibels)) {
        LOG_WARN("audio: \"{}\" set to NaN; kept at {} dB", parameter, g->decibels);
        return false;
    }
    g->decibels = std::clamp(decibels, MIN_DB, MAX_DB);  // minus infinity lands on the lowest level
    // Voices already playing follow the new level at once.
    for (auto& [id, v] : voices)
        if (v.group == g->name) backend->SetGain(id, GainFor(v));
    return true;
}

bool AudioMixer::GetFloat(std::string_view parameter, float& decibels) const {
    for (auto& g : groups)
        if (g.parameter == parameter) {
            decibels = g.decibels;
            return true;
        }
    return false;
}

float AudioMixer::GroupGain(std::string_view group) const {
    const Group* g = FindGroup(group);
    return g ? DecibelsToLinear(g->decibels) : 1;
}

float AudioMixer::GainFor(const Voice& v) const {
    // A group above 0 dB adds no loudness, since its gain is capped at 1 here. Volume 0.5 in a
    // group at -20 dB gives 0.05.
    return std::clamp(v.volume, 0.0f, 1.0f) * std::min(GroupGain(v.group), 1.0f);
}

AudioMixer::VoiceId AudioMixer::Play(const std::shared_ptr<const AudioClip>& clip, std::string_view group, float volume,
                                     float pitch, bool loop) {
    if (!clip) return 0;
    if (!group.empty() && !FindGroup(group))
        LOG_WARN("audio: \"{}\" asks for mixer group \"{}\", which does not exist; it plays ungrouped", clip->name, group);
    Voice v{std::string(group), volume};
    const VoiceId id = backend->Play(clip, GainFor(v), pitch, loop);
    // An id of 0 means nothing started, so there is no voice to remember.
    if (id) voices[id] = std::move(v);
    return id;
}

void AudioMixer::Stop(VoiceId voice) {
    backend->Stop(voice);
    voices.erase(voice);
}

bool AudioMixer::IsPlaying(VoiceId voice) const { return voice && backend->IsPlaying(voice); }

void AudioMixer::SetVolume(VoiceId voice, float volume) {
    auto it = voices.find(voice);
    if (it == voices.end()) return;
    it->second.volume = volume;
    backend->SetGain(voice, GainFor(it->second));
}

void AudioMixer::Update(double dt) {
    // The backend moves first, so a voice that ends in this step is dropped in the same call.
    backend->Update(dt);
    for (auto it = voices.begin(); it != voices.end();) {
        if (!backend->IsPlaying(it->first)) {
            it = voices.erase(it);
        } else {
            ++it;
        }
    }
}
