#pragma once
// The named sounds of the game: files found in a sounds folder
// (assets/sounds/<Name>.wav or .ogg) and, for any name without a file, the
// synthesised clips of Synth, made on first use. Main thread only.
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioClip.h"

class AudioClips {
public:
    static AudioClips& Get();

    int LoadDirectory(const std::string& folder);            // every .wav/.ogg there, by file stem; returns how many
    void Add(std::shared_ptr<const AudioClip> clip);         // by its name; replaces one of the same name
    std::shared_ptr<const AudioClip> Find(const std::string& name);  // a file, else a synthesised clip, else null
    void Clear();                                            // tests

private:
    std::map<std::string, std::shared_ptr<const AudioClip>> clips;
};
