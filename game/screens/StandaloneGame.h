#pragma once
// The game screen on its own: no sign-in, no cloud, no lobby. A fresh
// player (the player state's start values), the shipped configuration
// (assets/cloud/game-variables.json with the new-player template's private
// half), then the play subsystem's screens with the game screen shown. What
// a `--game` start of the client runs until the full start-up chain exists,
// and what screenshots of the game screen are taken from.
#include <cstdint>
#include <string>

class DAO;
class Object;

namespace StandaloneGame {
struct Options {
    int game = 0;                 // DAO.gameidselected: index in the catalogue
    int betId = 0;                // the tier: 0 low, 1 medium, 2 high
    uint64_t seed = 0;            // the cards' Random; 0: a fresh seed
    std::string screen = {};      // a registered screen to open once the game screen is up ("" for none)
};
std::string AssetsDir();          // $SCRATCH_ASSETS, else the source tree's assets/
// Selects the game and tier of `options` in the loaded player state when the
// player could open them (PlayAccess), else logs why and selects what the
// player may play; seeds the cards. False (logged) when the game or tier
// does not exist.
bool SelectPlay(DAO& dao, const Options& options);
// Makes `home` the navigation's home (shown), then opens `options.screen`
// if one is named. An unknown name prints the registered names on stderr
// and asks the app to quit with exit code 2. False then.
bool ShowScreens(Object& home, const Options& options);
// Makes the player state and the event hub (under the scene root) unless
// they exist, loads the configuration and shows the game screen under
// `canvas`. False (logged) when a file is missing or malformed, or the game
// or tier does not exist.
bool Start(Object& canvas, const Options& options = {}, const std::string& assetsDir = AssetsDir());
}  // namespace StandaloneGame
