#include "game/core/GameSetup.h"

#include <cassert>
#include <vector>

#include "engine/core/Log.h"

namespace {
constexpr const char* CONFIG = "game-variables";
constexpr const char* PRIVATE = "user-private";

// Fixed by the player state: how many entries each chance list fills.
template <std::size_t N>
bool ReadList(SnapshotReader& config, const std::string& key, std::array<float, N>& out) {
    std::array<float, N> read{};
    for (std::size_t i = 0; i < N; ++i)
        if (!config.Float(key + "/" + std::to_string(i), read[i])) return false;
    out = read;
    return true;
}

// Five equally spaced bets up to the tier's top bet, which grows with the game's index.
std::array<double, 5> BetTable(double max, double add, int i) {
    std::array<double, 5> bets{};
    for (int k = 0; k < 5; ++k) bets[std::size_t(k)] = (max + add * i) / 5 * (k + 1);
    return bets;
}

// Everything SetupGame writes, gathered before any of it reaches the player state.
struct Tuning {
    double lowBetAdd = 10000, lowBetMax = 50000;
    double medBetAdd = 100000, medBetMax = 500000;
    double highBetAdd = 500000, highBetMax = 5000000;
    int winRatio = 0, loseRatio = 0;
    float jackpotChance = 0;
    std::array<float, 3> loserCardPrizePerc{}, loserCardLowPrizePerc{};
    std::array<float, 2> winnerCardPrizePerc{};
    std::array<float, 5> winnerCardLowPrizePerc{};
    std::array<float, 4> winnerCardHighPrizePerc{};
    std::array<float, 15> prizeWinMultiplier{};
    int currentTrophies = 0;
    std::vector<DAO::Card> cards;
};

std::optional<LoadError> Failed(const SnapshotReader& reader) {
    LOG_ERROR("config: {}; loading stopped", reader.Error()->ToString());
    return reader.Error();
}
}  // namespace

bool GameSetup::SetCards(int i, SnapshotReader& config, DAO::Card& card) {
    if (!config.Text("cards/" + std::to_string(i), card.name)) return false;
    card.cardBG = "bgs/" + card.name + "_bg";
    card.cardTitle = "titles/" + card.name + "_en_us";
    card.cardThumb = "thumbs/" + card.name + "_thumb";
    return true;
}

bool GameSetup::SetLvUnlock(int i, SnapshotReader& config, DAO::Card& card) {
    card.lowbetunlocked = 0;
    std::string index = std::to_string(i);
    return config.Int("lv_medium_bet_unlock/" + index, card.mediumbetunlocked) &&
           config.Int("lv_hard_bet_unlock/" + index, card.highbetunlocked);
}

std::optional<LoadError> GameSetup::SetupGame(const DataSnapshot* configDoc, const DataSnapshot* privateDoc, DAO& dao,
                                              const NumberCulture& culture) {
    SnapshotReader config(configDoc, CONFIG, culture);
    SnapshotReader record(privateDoc, PRIVATE, culture);
    Tuning t;  // 1. the bet-table parameters start at their fixed values

    // 2-3. odds and chance lists
    if (!config.Int("chance/win", t.winRatio) || !config.Int("chance/lose", t.loseRatio) ||
        !config.Float("chance/jackpot", t.jackpotChance) ||
        !ReadList(config, "chance-loser-card", t.loserCardPrizePerc) ||
        !ReadList(config, "chance-loser-lowprize", t.loserCardLowPrizePerc) ||
        !ReadList(config, "chance-win-card", t.winnerCardPrizePerc) ||
        !ReadList(config, "chance-win-lowprize", t.winnerCardLowPrizePerc) ||
        !ReadList(config, "chance-win-bigprize", t.winnerCardHighPrizePerc) ||
        !ReadList(config, "prize-multiplier", t.prizeWinMultiplier))
        return Failed(config);

    // 4. trophies held
    if (!record.Int("trophies", t.currentTrophies)) return Failed(record);

    // 5. the catalogue
    std::size_t n = 0;
    if (!config.Count("cards", n)) return Failed(config);
    t.cards.resize(n);
    for (int i = 0; i < int(n); ++i) {
        DAO::Card& card = t.cards[std::size_t(i)];
        std::string index = std::to_string(i);
        card.Id = i;
        if (!config.Int("gems-to-unlock/" + index, card.gemsToUnlock) ||
            !config.Int("trophies-to-unlock/" + index, card.trophiesToUnlock))
            return Failed(config);
        if (!record.FlagOr("card-unlocked/" + index, false, card.unlocked)) return Failed(record);
        if (!SetCards(i, config, card) || !SetLvUnlock(i, config, card)) return Failed(config);
        card.lowBet = BetTable(t.lowBetMax, t.lowBetAdd, i);
        card.mediumBet = BetTable(t.medBetMax, t.medBetAdd, i);
        card.highBet = BetTable(t.highBetMax, t.highBetAdd, i);
    }

    dao.lowBetAdd = t.lowBetAdd;
    dao.lowBetMax = t.lowBetMax;
    dao.medBetAdd = t.medBetAdd;
    dao.medBetMax = t.medBetMax;
    dao.highBetAdd = t.highBetAdd;
    dao.highBetMax = t.highBetMax;
    dao.winRatio = t.winRatio;
    dao.loseRatio = t.loseRatio;
    dao.jackpotChance = t.jackpotChance;
    dao.loserCardPrizePerc = t.loserCardPrizePerc;
    dao.loserCardLowPrizePerc = t.loserCardLowPrizePerc;
    dao.winnerCardPrizePerc = t.winnerCardPrizePerc;
    dao.winnerCardLowPrizePerc = t.winnerCardLowPrizePerc;
    dao.winnerCardHighPrizePerc = t.winnerCardHighPrizePerc;
    dao.prizeWinMultiplier = t.prizeWinMultiplier;
    dao.currentTrophies = t.currentTrophies;
    dao.cards = std::move(t.cards);
    LOG_INFO("config: {} games loaded", dao.cards.size());
    return std::nullopt;
}

std::optional<LoadError> GameSetup::SetupGame() {
    assert(DAO::instance && "the player state must exist before the configuration loads");
    return SetupGame(gameVariables.get(), userPrivate.get(), *DAO::instance);
}
