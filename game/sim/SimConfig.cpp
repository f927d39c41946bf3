#include "game/sim/SimConfig.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <nlohmann/json.hpp>

using nlohmann::json;

namespace {
// The database stores a list as an object keyed "0", "1", ...; a plain JSON
// array is taken too.
const json* Entry(const json& list, int i) {
    if (list.is_array()) return i < static_cast<int>(list.size()) ? &list[static_cast<std::size_t>(i)] : nullptr;
    if (list.is_object()) {
        const auto it = list.find(std::to_string(i));
        return it == list.end() ? nullptr : &*it;
    }
    return nullptr;
}

int ListSize(const json& list) {
    if (list.is_array()) return static_cast<int>(list.size());
    if (!list.is_object()) return 0;
    int n = 0;
    while (list.contains(std::to_string(n))) ++n;
    return n;
}

struct Reader {
    const json& doc;
    std::string& error;

    const json* Find(const std::string& key) {
        const auto it = doc.find(key);
        if (it == doc.end()) {
            error = "config: key \"" + key + "\" missing";
            return nullptr;
        }
        return &*it;
    }
    bool Number(const json* node, const std::string& where, double& out) {
        if (node && node->is_number()) {
            out = node->get<double>();
            return true;
        }
        error = "config: \"" + where + "\" must be a number";
        return false;
    }
    bool Int(const json* node, const std::string& where, int& out) {
        double v;
        if (!Number(node, where, v)) return false;
        if (v != std::floor(v) || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) {
            error = "config: \"" + where + "\" must be a 32-bit integer";
            return false;
        }
        out = static_cast<int>(v);
        return true;
    }
    bool Float(const json* node, const std::string& where, float& out) {
        double v;
        if (!Number(node, where, v)) return false;
        out = static_cast<float>(v);
        return true;
    }
    template <std::size_t N>
    bool FloatList(const std::string& key, std::array<float, N>& out) {
        const json* list = Find(key);
        if (!list) return false;
        for (std::size_t i = 0; i < N; ++i) {
            if (!Float(Entry(*list, static_cast<int>(i)), key + "/" + std::to_string(i), out[i])) return false;
        }
        return true;
    }
    bool IntEntry(const std::string& key, int i, int& out) {
        const json* list = Find(key);
        return list && Int(Entry(*list, i), key + "/" + std::to_string(i), out);
    }
};

// The bet table of one tier: five equal steps from a fifth of the top bet up to it.
std::array<double, 5> BetTable(double top, double step, int game) {
    std::array<double, 5> bets{};
    for (int k = 0; k < 5; ++k) bets[k] = (top + step * game) / 5 * (k + 1);
    return bets;
}

bool FillState(const json& doc, DAO& dao, std::string& error) {
    if (!doc.is_object()) {
        error = "config: the document must be a JSON object";
        return false;
    }
    Reader r{doc, error};
    dao.lowBetAdd = 10000;
    dao.lowBetMax = 50000;
    dao.medBetAdd = 100000;
    dao.medBetMax = 500000;
    dao.highBetAdd = 500000;
    dao.highBetMax = 5000000;

    const json* chance = r.Find("chance");
    if (!chance) return false;
    if (!chance->is_object()) {
        error = "config: \"chance\" must be an object";
        return false;
    }
    auto leaf = [&](const char* key) -> const json* {
        const auto it = chance->find(key);
        return it == chance->end() ? nullptr : &*it;
    };
    if (!r.Int(leaf("win"), "chance/win", dao.winRatio) || !r.Int(leaf("lose"), "chance/lose", dao.loseRatio) ||
        !r.Float(leaf("jackpot"), "chance/jackpot", dao.jackpotChance))
        return false;
    if (!r.FloatList("chance-loser-card", dao.loserCardPrizePerc) ||
        !r.FloatList("chance-loser-lowprize", dao.loserCardLowPrizePerc) ||
        !r.FloatList("chance-win-card", dao.winnerCardPrizePerc) ||
        !r.FloatList("chance-win-lowprize", dao.winnerCardLowPrizePerc) ||
        !r.FloatList("chance-win-bigprize", dao.winnerCardHighPrizePerc) ||
        !r.FloatList("prize-multiplier", dao.prizeWinMultiplier))
        return false;
    if (!r.Float(r.Find("exp-multiplier"), "exp-multiplier", dao.expMultiplier)) return false;

    const json* names = r.Find("cards");
    if (!names) return false;
    const int n = ListSize(*names);
    dao.cards.assign(static_cast<std::size_t>(n), DAO::Card{});
    for (int i = 0; i < n; ++i) {
        DAO::Card& card = dao.cards[static_cast<std::size_t>(i)];
        card.Id = i;
        const json* name = Entry(*names, i);
        if (!name || !name->is_string()) {
            error = "config: \"cards/" + std::to_string(i) + "\" must be a game name";
            return false;
        }
        card.name = name->get<std::string>();
        card.cardBG = "bgs/" + card.name + "_bg";
        card.cardTitle = "titles/" + card.name + "_en_us";
        card.cardThumb = "thumbs/" + card.name + "_thumb";
        if (!r.IntEntry("gems-to-unlock", i, card.gemsToUnlock) ||
            !r.IntEntry("trophies-to-unlock", i, card.trophiesToUnlock) ||
            !r.IntEntry("lv_medium_bet_unlock", i, card.mediumbetunlocked) ||
            !r.IntEntry("lv_hard_bet_unlock", i, card.highbetunlocked))
            return false;
        card.lowbetunlocked = 0;
        card.lowBet = BetTable(dao.lowBetMax, dao.lowBetAdd, i);
        card.mediumBet = BetTable(dao.medBetMax, dao.medBetAdd, i);
        card.highBet = BetTable(dao.highBetMax, dao.highBetAdd, i);
    }
    return true;
}

int TierNumber(const std::string& tier) {
    if (tier == "0" || tier == "low") return 0;
    if (tier == "1" || tier == "medium") return 1;
    if (tier == "2" || tier == "high") return 2;
    return -1;
}
}  // namespace

bool LoadSimConfig(const std::string& path, DAO& dao, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "config: cannot open " + path;
        return false;
    }
    const json doc = json::parse(in, nullptr, false);
    if (doc.is_discarded()) {
        error = "config: " + path + " is not valid JSON";
        return false;
    }
    return FillState(doc, dao, error);
}

std::string DefaultSimConfigPath() {
    const std::filesystem::path local = "assets/cloud/game-variables.json";
    if (std::filesystem::exists(local)) return local.string();
    return std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json";
}

std::optional<SimTable> PickSimTable(const DAO& dao, const std::string& game, const std::string& tier, int stage,
                                     std::string& error) {
    SimTable table;
    table.game = -1;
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
    const DAO::Card& card = dao.cards[static_cast<std::size_t>(table.game)];
    const std::array<double, 5>& bets = table.tier == 0 ? card.lowBet : table.tier == 1 ? card.mediumBet : card.highBet;
    table.bet = bets[static_cast<std::size_t>(stage)];
    table.gameName = card.name;
    table.expMultiplier = dao.expMultiplier;
    table.tuning = CardTuning::FromDAO(dao);
    if (const std::string problem = table.tuning.Problem(); !problem.empty()) {
        error = "the card tuning cannot be played: " + problem;
        return std::nullopt;
    }
    if (!(table.bet > 0) || !std::isfinite(table.bet)) {
        error = "the bet of this table is not a positive amount";
        return std::nullopt;
    }
    return table;
}
