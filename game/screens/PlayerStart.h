#pragma once
// The client's start with the player's account: the cloud (embedded in the
// data folder, or a scratch-cloud), sign-in (the returning player's session,
// else anonymous with retries), the configuration and both halves of the
// player record read into the player state (a new player made from the
// template), the cloud sync subscribed, the session counted, then the game
// screen. Every change the player makes is written back as it happens, so
// a later launch finds it. The lobby and the rest of the start-up chain
// come later; until then the game screen is where a run begins.
#include <string>

#include "game/screens/StandaloneGame.h"

class Object;

namespace PlayerStart {
struct Options {
    StandaloneGame::Options play;  // which game and tier the screen opens on
    std::string dataDir;           // the user's data folder: embedded cloud, session, sign-in
    std::string cloudUrl;          // "" for the embedded cloud, else a scratch-cloud's http://host:port
};
// Opens the cloud and starts sign-in under `canvas`; the game screen shows a
// few frames later, once the record is read. False (logged) when the cloud
// cannot be opened; a sign-in or load failure later shows its message on the
// loading line instead of the game.
bool Begin(Object& canvas, const Options& options, const std::string& assetsDir = StandaloneGame::AssetsDir());
}  // namespace PlayerStart
