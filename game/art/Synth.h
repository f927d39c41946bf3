#pragma once
// The game's short sounds, synthesised, so nothing has to be downloaded:
//
//   "Click"            a soft tick for buttons (40 ms)
//   "Scratch"          a dry scratchy noise burst for the finger on the foil (0.25 s, loops cleanly)
//   "Coin"             a two-note chime (0.6 s)
//   "Win"              a rising fanfare ending on a major chord (1.6 s)
//   "CelebrationLoop"  a bright four-bar loop at 128 bpm for the jackpot (7.5 s, loops cleanly)
//   "GameMusic"        the game screen's music: pad, bass and bell arpeggio in F at 104 bpm (18.5 s loop)
//   "LobbyMusic"       the lobby's calmer music in C at 88 bpm (21.8 s loop)
//
// The music loops are rendered on a ring (a tail past the end sounds at the
// start), so the last sample leads into the first like any other pair.
//
// Mono, 44.1 kHz, peaks normalised to 0.8 of full scale. The same name
// always gives the same samples.
#include <memory>
#include <string_view>
#include <vector>

#include "engine/audio/AudioClip.h"

namespace Synth {
constexpr int RATE = 44100;
std::shared_ptr<AudioClip> Make(std::string_view name);   // null for a name not in the list above; the client's AudioClips generator
const std::vector<std::string_view>& Names();
}  // namespace Synth
