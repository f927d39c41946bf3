#pragma once
// The client's start with the player's account: the cloud (embedded in the
// data folder, or a scratch-cloud) and the start-up chain (LoginController)
// on the start-up layout, which signs in, reads the configuration and the
// player record, counts the session, passes the consent gate and opens the
// home screen, the lobby. Every change the player makes is written back as
// it happens, so a later launch finds it.
#include <string>

#include "game/screens/StandaloneGame.h"

class ComponentRegistry;
class Object;

namespace PlayerStart {
struct Options {
    StandaloneGame::Options play;  // the game and tier selected at first (the lobby and tier screen change them)
    std::string dataDir;           // the user's data folder: embedded cloud, session, sign-in
    std::string cloudUrl;          // "" for the embedded cloud, else a scratch-cloud's http://host:port
    std::string studioUrl;         // the studio's site the trusted time comes from; "" for the cloud's (in-process with the embedded one)
};
// Opens the cloud and puts the start-up chain under `canvas`; it starts on
// the next frame, and the home screen shows once the chain gets there.
// False (logged) when the cloud or the start-up layout cannot be opened;
// anything later is shown to the player on the loading screen.
bool Begin(Object& canvas, const Options& options, const std::string& assetsDir = StandaloneGame::AssetsDir());
// Opens the home screen under `canvas` on a loaded player state: every
// subsystem's screens, the lobby shown as the navigation's home. False (logged) when they do not load.
bool ShowHome(Object& canvas, const StandaloneGame::Options& play, const std::string& assetsDir);
void Register(ComponentRegistry& registry);   // the start-up layout's component types
inline constexpr const char* LAYOUT = "startup.json";
inline constexpr const char* SETTLED_CARD = "SettledCard";   // under the lobby: the note of a card settled at start-up
}  // namespace PlayerStart
