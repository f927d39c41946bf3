#pragma once
// The shipped "game-variables" with another prize table, as a studio might
// publish it: other multipliers, other win and prize chances, and a high
// prize whose weight is 0, so it never comes. Written as a file for the
// loaders that read one (the game's setup, scratch-sim --config).
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

// Writes the changed document into `dir` and returns its path ("" when it cannot).
inline std::string WriteChangedGameVariables(const std::filesystem::path& dir) {
    std::ifstream in(std::filesystem::path(SCRATCH_SOURCE_DIR) / "assets/cloud/game-variables.json");
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    if (doc.is_discarded()) return "";
    doc["chance"] = {{"win", 30}, {"lose", 70}, {"jackpot", 1.5}};
    doc["chance-win-card"] = {{"0", 80}, {"1", 18.5}};
    doc["chance-win-bigprize"] = {{"0", 40}, {"1", 35}, {"2", 25}, {"3", 0}};
    const double multipliers[] = {0, 0.2, 0.4, 0.8, 1, 1.25, 2, 3, 3.5, 5, 6, 8, 12, 25, 50};
    for (int i = 0; i < 15; ++i) doc["prize-multiplier"][std::to_string(i)] = multipliers[i];
    const std::filesystem::path path = dir / "changed-game-variables.json";
    std::ofstream out(path);
    out << doc.dump(2);
    return out ? path.string() : "";
}
