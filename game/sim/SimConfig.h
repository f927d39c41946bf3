#pragma once
// What the simulator plays: a configuration document ("game-variables") read
// into a player state, and one game, tier and bet picked from its catalogue.
#include <array>
#include <optional>
#include <string>

#include "game/core/DAO.h"
#include "game/play/CardTuning.h"
#include "platform/cloud/DataSnapshot.h"

// Reads a "game-variables" document (a JSON file) into `dao` with the game's
// own start-up loader: chance tables, multipliers, the catalogue with its bet
// tables, and the experience multiplier. False, with a message naming the
// key, when the file cannot be read or a required key is missing or unusable.
bool LoadSimConfig(const std::string& path, DAO& dao, std::string& error);
bool LoadSimConfig(const DataSnapshot& config, DAO& dao, std::string& error);  // the same, from a document already read

// The default document: assets/cloud/game-variables.json below the working
// folder when there is one, else the one of the source tree.
std::string DefaultSimConfigPath();

// One table of the casino: the tuning, the bet of every card and the
// experience multiplier, for one game, tier and bet step.
struct SimTable {
    CardTuning tuning;
    double bet = 0;          // bets[stage]
    std::array<double, 5> bets{};  // the tier's bet table, for sessions that step the bet down
    float expMultiplier = 1;
    int game = 0;
    std::string gameName;
    int tier = 0;            // 0 low, 1 medium, 2 high
    int stage = 0;           // index into the tier's five bets
};

// `game` is an index or a game name; `tier` 0-2 or low/medium/high; `stage`
// 0-4. Nothing, with a message, when one of them is not in the catalogue or
// the tuning cannot be played.
std::optional<SimTable> PickSimTable(const DAO& dao, const std::string& game, const std::string& tier, int stage,
                                     std::string& error);
