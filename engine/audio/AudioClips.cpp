/*
 * Keeps clips by name, filled from a folder or by Add, and has Find turn to the generator only for
 * a name the map lacks.
 */
#include "engine/audio/AudioClips.h"

#include <filesystem>

#include "engine/core/Log.h"

namespace fs = std::filesystem;

AudioClips& AudioClips::Get() {
    static AudioClips library;
    return library;
}

int AudioClips::LoadDirectory(const std::string& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return 0;  // a game may ship no sound files at all
    int loaded = 0;
    for (auto& entry : fs::directory_iterator(folder, ec)) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".wav" && ext != ".ogg" && ext != ".WAV" && ext != ".OGG") continue;
        if (auto clip = AudioClip::LoadFile(entry.path().string())) {
            // Files sharing a stem, such as one sound in both formats, land on one name: the later
            // replaces the earlier, yet both are counted.
            Add(std::move(clip));
            ++loaded;
        }
    }
    return loaded;
}

void AudioClips::Add(std::shared_ptr<const AudioClip> clip) {
    if (!clip) return;
    clips[clip->name] = std::move(clip);
}

void AudioClips::SetGenerator(Generator make) { generator = std::move(make); }

std::shared_ptr<const AudioClip> AudioClips::Find(const std::string& name) {
    if (auto it = clips.find(name); it != clips.end()) return it->second;
    std::shared_ptr<const AudioClip> made = generator ? generator(name) : nullptr;
    // Kept under the requested name, whatever the clip calls itself. A null is not kept, so the
    // generator is asked again next time.
    if (made) clips[name] = made;
    return made;
}

void AudioClips::Clear() {
    clips.clear();
    generator = nullptr;
}
