/*
 * Turns a configuration document into the one table the simulator plays. LoadSimConfig fills a DAO
 * through the game's own loader, so the simulator reads the same values as the game, and
 * PickSimTable then copies one game, tier and bet step out of it. The load has to come first, as
 * the catalogue, tuning and experience multiplier are all taken from the DAO. Failures are
 * reported through a false or empty result and a message in `error`.
 */
#include "game/sim/SimConfig.h"

#include <cmath>
#include <filesystem>
#include <nlohmann/json.hpp>

#include "game/core/GameSetup.h"
#include "game/core/SnapshotReader.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
// Matching is exact and case-sensitive, and -1 marks any other text for the caller to reject.
int TierNumber(const std::string& tier) {
    if (tier == "0" || tier == "low") return 0;
    if (tier == "1" || tier == "medium") return 1;
    if (tier == "2" || tier == "high") return 2;
    return -1;
}
}  // namespace

bool LoadSimConfig(const std::string& path, DAO& dao, std::string& error) {
    std::string why;
    const SnapshotPtr config = JsonSnapshot::FromFile(path, &why, "game-variables");
    if (!config) {
        error = "config: " + why;
        return false;
    }
    // The file overload only adds reading and its error prefix; both ways in share the loading
    // below.
    return LoadSimConfig(*config, dao, error);
}

bool LoadSimConfig(const DataSnapshot& config, DAO& dao, std::string& error) {
    // The loader also takes the player's trophies from the private record;
    // the simulator plays for nobody in particular.
    const SnapshotPtr nobody = JsonSnapshot::FromJson({{"trophies", 0}}, "user-private");
    const NumberCulture& culture = NumberCulture::Invariant();
    // A failure can leave `dao` partly filled, so it should not be used after a false result.
    if (const auto failed = GameSetup::SetupGame(&config, nobody.get(), dao, culture)) {
        error = failed->ToString();
        return false;
    }
    // The experience multiplier is read with the player record at start-up,
    // from this same document.
    SnapshotReader reader(&config, "game-variables", culture);
    if (!reader.Float("exp-multiplier", dao.expMultiplier)) {
        error = reader.Error()->ToString();
        return false;
    }
    return true;
}

std::string DefaultSimConfigPath() {
    const std::filesystem::path local = "assets/cloud/game-variables.json";
    // The path is relative, so the result depends on the working folder at the time of the call.
    if (std::filesystem::exists(local)) return local.string();
    return std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json";
}

std::optional<SimTable> PickSimTable(const DAO& dao, const std::string& game, const std::string& tier, int stage,
                                     std::string& error) {
    SimTable table;
    table.game = -1;
    // A name or a number in text form matches: "3" finds the card whose Id is 3. The loop does not
    // stop at a match, so with duplicates the last one wins.
    for (const DAO::Card& card : dao.cards) {
        if (card.name == game || std::to_string(card.Id) == game) table.game = card.Id;
    }
    if (table.game < 0) {
        error = "no game \"" + game + "\" in the catalogue (" + std::to_string(dao.cards.size()) + " games)";
        return std::nullopt;
    }
    table.tier = TierNumber(tier);
    if (table.tier < 0) {
        error = "tier must be 0, 1, 2 or low, medium, high; got \"" + tier + "\"";
        return std::nullopt;
    }
    if (stage < 0 || stage > 4) {
        error = "bet step must be 0 to 4; got " + std::to_string(stage);
        return std::nullopt;
    }
    table.stage = stage;
    // The Id serves as the position in the catalogue here, so the two have to agree for the right
    // card to be used.
    const DAO::Card& card = dao.cards[static_cast<std::size_t>(table.game)];
    const std::array<double, 5>& bets = table.tier == 0 ? card.lowBet : table.tier == 1 ? card.mediumBet : card.highBet;
    table.bets = bets;
    table.bet = bets[static_cast<std::size_t>(stage)];
    table.gameName = card.name;
    table.expMultiplier = dao.expMultiplier;
    table.tuning = CardTuning::FromDAO(dao);
    // Checked while picking, so that unplayable tuning is reported as a message before any card is
    // simulated.
    if (const std::string problem = table.tuning.Problem(); !problem.empty()) {
        error = "the card tuning cannot be played: " + problem;
        return std::nullopt;
    }
    // Written as !(bet > 0) instead of bet <= 0 so that NaN is refused too; isfinite adds
    // infinity. Later figures are relative to the bet and need a usable divisor.
    if (!(table.bet > 0) || !std::isfinite(table.bet)) {
        error = "the bet of this table is not a positive amount";
        return std::nullopt;
    }
    return table;
}
