#pragma once
// The named sounds of the game: files found in a sounds folder
// (assets/sounds/<Name>.wav or .ogg) and, for any name without a file, a
// clip made on first use by the generator the game installs (sounds it
// synthesises rather than ships). Main thread only.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/audio/AudioClip.h"

class AudioClips {
public:
    using Generator = std::function<std::shared_ptr<const AudioClip>(std::string_view name)>;  // null: no such sound

    static AudioClips& Get();

    int LoadDirectory(const std::string& folder);            // every .wav/.ogg there, by file stem; returns how many
    void Add(std::shared_ptr<const AudioClip> clip);         // by its name; replaces one of the same name
    void SetGenerator(Generator make);                       // asked for names no file gave; its clips are kept
    std::shared_ptr<const AudioClip> Find(const std::string& name);  // a file, else a generated clip, else null
    void Clear();                                            // forgets the clips and the generator (tests)

private:
    std::map<std::string, std::shared_ptr<const AudioClip>> clips;
    Generator generator;
};
