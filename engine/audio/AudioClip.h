#pragma once
// A sound held in memory as 16-bit PCM, mono or interleaved stereo. Clips
// come from files (WAV, OGG Vorbis) or are synthesised in code; either way
// they are plain data that backends turn into whatever they play.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct AudioClip {
    std::string name;
    int sampleRate = 44100;
    int channels = 1;                 // 1 or 2 (interleaved)
    std::vector<int16_t> samples;     // frames * channels

    size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
    double Duration() const { return sampleRate > 0 ? static_cast<double>(Frames()) / sampleRate : 0; }  // seconds

    // WAV (any format SDL reads, converted to 16 bit) or OGG Vorbis by the
    // file's extension. A missing or unreadable file is logged and gives null.
    static std::shared_ptr<AudioClip> LoadFile(const std::string& path);
    std::vector<uint8_t> ToWav() const;   // the clip as a WAV file image (for backends that load files)
};
