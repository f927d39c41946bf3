/*
 * Loads WAV and OGG files into 16-bit clips of one or two channels, and writes a clip out again as
 * a WAV image in memory. LoadFile picks the loader by extension; both loaders name the clip by its
 * file stem and keep the file's sample rate. Failures are logged where they occur and come back as
 * null, except that an OGG damaged midway yields the part decoded before the damage.
 */
#include "engine/audio/AudioClip.h"

#include <SDL.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "engine/core/Log.h"

namespace {
std::string Lower(std::string s) {
    // tolower is undefined for most negative values, which a plain char can hold; hence the
    // unsigned char.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

std::shared_ptr<AudioClip> LoadWav(const std::string& path) {
    SDL_AudioSpec wavFormat;
    Uint8* buffer = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(path.c_str(), &wavFormat, &buffer, &length)) {
        LOG_WARN("audio: cannot read WAV \"{}\": {}", path, SDL_GetError());
        return nullptr;
    }
    const int channels = std::clamp<int>(wavFormat.channels, 1, 2);
    // The source rate is given on both sides, so only the sample format and channel count change.
    SDL_AudioCVT cvt;
    if (SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                          wavFormat.freq) < 0) {
        LOG_WARN("audio: cannot convert WAV \"{}\": {}", path, SDL_GetError());
        SDL_FreeWAV(buffer);
        return nullptr;
    }
    // SDL converts in place and the data may grow on the way, so the buffer is len_mult times the
    // source. An 8-bit mono file with 1000 bytes of sound ends as 2000 bytes, or 1000 samples.
    std::vector<Uint8> work(static_cast<size_t>(length) * std::max(cvt.len_mult, 1));
    std::memcpy(work.data(), buffer, length);
    SDL_FreeWAV(buffer);
    cvt.buf = work.data();
    cvt.len = static_cast<int>(length);
    if (cvt.needed && SDL_ConvertAudio(&cvt) < 0) {
        LOG_WARN("audio: cannot convert WAV \"{}\": {}", path, SDL_GetError());
        return nullptr;
    }
    // len_cvt is set by the conversion; without one the original length stands.
    const int bytes = cvt.needed ? cvt.len_cvt : cvt.len;
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(path).stem().string();
    clip->sampleRate = wavFormat.freq;
    clip->channels = channels;
    clip->samples.resize(static_cast<size_t>(bytes) / sizeof(int16_t));
    std::memcpy(clip->samples.data(), work.data(), clip->samples.size() * sizeof(int16_t));
    return clip;
}

std::shared_ptr<AudioClip> LoadOgg(const std::string& path) {
    OggVorbis_File file;
    if (ov_fopen(path.c_str(), &file) != 0) {
        LOG_WARN("audio: cannot read OGG \"{}\"", path);
        return nullptr;
    }
    const vorbis_info* info = ov_info(&file, -1);
    auto clip = std::make_shared<AudioClip>();
    clip->name = std::filesystem::path(path).stem().string();
    // info belongs to the open file, so its values are copied out before ov_clear.
    clip->sampleRate = static_cast<int>(info->rate);
    const int sourceChannels = info->channels;
    clip->channels = std::clamp(sourceChannels, 1, 2);
    std::vector<int16_t> decoded;
    char chunk[8192];
    int section = 0;
    for (;;) {
        // Asks for signed 16-bit samples in the machine's byte order. The result counts bytes:
        // 4096 means 2048 samples over all channels, 0 is the end and a negative value an error.
        const long n = ov_read(&file, chunk, sizeof chunk, SDL_BYTEORDER == SDL_BIG_ENDIAN, 2, 1, &section);
        if (n == 0) break;
        if (n < 0) {
            LOG_WARN("audio: OGG \"{}\" is damaged; keeping what decoded", path);
            break;
        }
        const auto* s = reinterpret_cast<const int16_t*>(chunk);
        decoded.insert(decoded.end(), s, s + n / 2);
    }
    ov_clear(&file);
    if (sourceChannels > 2) {  // keep the front pair
        for (size_t f = 0; f < decoded.size() / sourceChannels; ++f) {
            clip->samples.push_back(decoded[f * sourceChannels]);
            clip->samples.push_back(decoded[f * sourceChannels + 1]);
        }
    } else {
        clip->samples = std::move(decoded);
    }
    return clip;
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
    // Low byte first, on any machine: 0x1234 goes out as 0x34, then 0x12.
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
    Put16(out, static_cast<uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<uint16_t>(v >> 16));
}
// Takes exactly four characters and leaves out the terminator.
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }
}  // namespace

std::shared_ptr<AudioClip> AudioClip::LoadFile(const std::string& path) {
    if (!std::filesystem::exists(path)) {
        LOG_WARN("audio: no sound file \"{}\"", path);
        return nullptr;
    }
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".ogg") return LoadOgg(path);
    if (ext == ".wav") return LoadWav(path);
    LOG_WARN("audio: \"{}\" is neither WAV nor OGG", path);
    return nullptr;
}

std::vector<uint8_t> AudioClip::ToWav() const {
    const auto dataBytes = static_cast<uint32_t>(samples.size() * sizeof(int16_t));
    std::vector<uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size leaves out the 8 bytes of its own tag and size field. For 100 stereo frames
    // dataBytes is 400, this field 436 and the whole image 444 bytes.
    Put32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);  // PCM
    Put16(out, static_cast<uint16_t>(channels));
    Put32(out, static_cast<uint32_t>(sampleRate));
    // Bytes per second: 44100 Hz stereo gives 176400.
    Put32(out, static_cast<uint32_t>(sampleRate * channels * 2));
    Put16(out, static_cast<uint16_t>(channels * 2));
    Put16(out, 16);
    PutTag(out, "data");
    Put32(out, dataBytes);
    for (int16_t s : samples) Put16(out, static_cast<uint16_t>(s));
    return out;
}
