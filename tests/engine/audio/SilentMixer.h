#pragma once
// A mixer on the silent backend, installed as the shared one for as long as
// the holder lives, so sounds a test plays can be read back from `silent`.
// Derive a fixture from it before its scene member: the mixer then outlives
// every player in the scene.
#include <memory>

#include "engine/audio/AudioBackend.h"
#include "engine/audio/AudioMixer.h"

struct SilentMixer {
    SilentAudioBackend* silent = nullptr;
    AudioMixer mixer{[this] {
        auto b = std::make_unique<SilentAudioBackend>();
        silent = b.get();
        return b;
    }()};
    AudioMixer* previous = AudioMixer::UseShared(&mixer);

    SilentMixer() = default;
    SilentMixer(const SilentMixer&) = delete;
    SilentMixer& operator=(const SilentMixer&) = delete;
    ~SilentMixer() { AudioMixer::UseShared(previous); }
};
