/*
 * Loads the game configuration and the player record from three document snapshots into the player
 * state. Each of the two loaders reads every value into a local struct first and copies it to the
 * state only after the last read has succeeded, so a failed loader returns its error and leaves
 * the state as it found it. Init fixes the order: configuration, record, then the optional save
 * and sound callbacks, stopping at the first error. A record that fails therefore still leaves the
 * new configuration in place.
 */
#include "game/core/GameSetup.h"

#include <cassert>
#include <limits>
#include <vector>

#include "engine/assets/Assets.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "game/core/LevelRules.h"

namespace {
// The names the readers are given for their documents; ReadDate also puts one into the errors it
// builds itself.
constexpr const char* CONFIG = "game-variables";
constexpr const char* PRIVATE = "user-private";
constexpr const char* PUBLIC = "user-public";

// Fixed by the player state: how many entries each chance list fills.
template <std::size_t N>
bool ReadList(SnapshotReader& config, const std::string& key, std::array<float, N>& out) {
    // Filled separately so that a failure at a later index leaves the caller's array untouched.
    // The keys run from 0 to N-1: the two-entry "chance-win-card" reads "chance-win-card/0" and
    // "chance-win-card/1".
    std::array<float, N> read{};
    for (std::size_t i = 0; i < N; ++i)
        if (!config.Float(key + "/" + std::to_string(i), read[i])) return false;
    out = read;
    return true;
}

// Five equally spaced bets up to the tier's top bet, which grows with the game's index.
std::array<double, 5> BetTable(double max, double add, int i) {
    std::array<double, 5> bets{};
    // With the low tier's max 50000 and add 10000, game 0 gets 10000, 20000, 30000, 40000, 50000.
    // Game 2 has a top bet of 70000, so its steps are 14000: 14000, 28000, 42000, 56000, 70000.
    for (int k = 0; k < 5; ++k) bets[std::size_t(k)] = (max + add * i) / 5 * (k + 1);
    return bets;
}

// Everything SetupGame writes, gathered before any of it reaches the player state.
struct Tuning {
    // The bet parameters are fixed here and read from no document; the other members are
    // overwritten by the reads in SetupGame.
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

// Call it only with a reader that has failed, because the error is dereferenced for the log line.
// It returns the optional so that a caller can log and leave in one statement.
std::optional<LoadError> Failed(const SnapshotReader& reader) {
    LOG_ERROR("config: {}; loading stopped", reader.Error()->ToString());
    return reader.Error();
}
}  // namespace

// One configured name is the stem of all three picture paths: "gold" gives "bgs/gold_bg",
// "titles/gold_en_us" and "thumbs/gold_thumb". Renaming a game in the configuration therefore
// needs matching pictures.
bool GameSetup::SetCards(int i, SnapshotReader& config, DAO::Card& card) {
    if (!config.Text("cards/" + std::to_string(i), card.name)) return false;
    card.cardBG = "bgs/" + card.name + "_bg";
    card.cardTitle = "titles/" + card.name + "_en_us";
    card.cardThumb = "thumbs/" + card.name + "_thumb";
    return true;
}

bool GameSetup::SetLvUnlock(int i, SnapshotReader& config, DAO::Card& card) {
    // The low tier has no configured threshold; 0 lies below level 1, the lower bound SetupUser
    // passes when it reads the player's level.
    card.lowbetunlocked = 0;
    std::string index = std::to_string(i);
    return config.Int("lv_medium_bet_unlock/" + index, card.mediumbetunlocked) &&
           config.Int("lv_hard_bet_unlock/" + index, card.highbetunlocked);
}

// Returns nullopt on success. The configuration supplies everything except the trophies held and
// the unlocked flags, which come from the private record, so each failure must be reported through
// the reader that was in use.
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
    if (!record.Int("trophies", 0, std::numeric_limits<int>::max(), t.currentTrophies)) return Failed(record);

    // 5. the catalogue
    std::size_t n = 0;
    // The size of "cards" decides how many games exist. The other lists are then read at the same
    // indexes 0 to n-1, so a new game needs an entry in each configuration list used below.
    if (!config.Count("cards", n)) return Failed(config);
    // Sized once before the loop, so the reference taken to each card stays valid while it is
    // filled.
    t.cards.resize(n);
    for (int i = 0; i < int(n); ++i) {
        DAO::Card& card = t.cards[std::size_t(i)];
        std::string index = std::to_string(i);
        card.Id = i;
        if (!config.Int("gems-to-unlock/" + index, card.gemsToUnlock) ||
            !config.Int("trophies-to-unlock/" + index, card.trophiesToUnlock))
            return Failed(config);
        // The fallback is false, so a game the record has no entry for starts locked instead of
        // stopping the load.
        if (!record.FlagOr("card-unlocked/" + index, false, card.unlocked)) return Failed(record);
        if (!SetCards(i, config, card) || !SetLvUnlock(i, config, card)) return Failed(config);
        card.lowBet = BetTable(t.lowBetMax, t.lowBetAdd, i);
        card.mediumBet = BetTable(t.medBetMax, t.medBetAdd, i);
        card.highBet = BetTable(t.highBetMax, t.highBetAdd, i);
    }

    // No read follows this point, so the copies cannot be cut short by an error return. A new
    // tuning value needs a member in Tuning, a read above and a copy here.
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
    // Counts from dao.cards because t.cards has given its contents away in the move.
    LOG_INFO("config: {} games loaded", dao.cards.size());
    return std::nullopt;
}

// Both callbacks may be empty. They run only after both loaders have succeeded, the save callback
// before the sound callback, so neither is called on a partly loaded player state.
std::optional<LoadError> GameSetup::Init(const std::function<void()>& saveServer,
                                         const std::function<void()>& setupSound) {
    LOG_INFO("config game started");
    if (auto error = SetupGame()) return error;
    LOG_INFO("config user started");
    if (auto error = SetupUser()) return error;
    LOG_INFO("config save server started");
    if (saveServer) saveServer();
    if (setupSound) setupSound();
    return std::nullopt;
}

std::optional<LoadError> GameSetup::SetupGame() {
    assert(DAO::instance && "the player state must exist before the configuration loads");
    return SetupGame(gameVariables.get(), userPrivate.get(), *DAO::instance);
}

namespace {
// Everything SetupUser writes, gathered before any of it reaches the player state.
struct Record {
    int winsNumber = 0, jackpotsNumber = 0, cardsPlayed = 0, level = 0;
    double biggestWin = 0, coins = 0, gems = 0, xp = 0;
    float expMultiplier = 1;
    bool acceptedTerms = false;
    std::array<bool, 7> daysComplete{};
    std::array<bool, 5> dailyQuestsPaid{};
    int dailyCardsPlayed = 0, dailyWins = 0, dailyBigWins = 0, dailySpins = 0;
    double dailyCoinsWon = 0;
    Date firstLogin;
    std::optional<Date> lastLogin;  // "" keeps the current one
    Date lastPrizeClaimed;
    std::string avatar, border;
    std::string playerName, playerAge, playerGender, playerLocation, language;
    int playerCountryId = 0;
    int sessions = 0;
};

// A date of the record: "dd/MM/yyyy HH:mm:ss", or "" (nullopt in `out`) for never.
bool ReadDate(SnapshotReader& reader, const char* document, const char* key, std::optional<Date>& out,
              std::optional<LoadError>& error) {
    // False has two causes: the text could not be read, and the reader holds the error, or it is
    // not a date, and the error is filled in here. The caller tells them apart by whether that
    // error is set.
    std::string text;
    if (!reader.Text(key, text)) return false;
    if (text.empty()) {
        out.reset();
        return true;
    }
    // Parse wants every field zero-padded: "01/02/2024 10:00:00" passes, "1/2/2024 10:00:00" is
    // refused.
    out = Date::Parse(text);
    if (!out) {
        // Keeps the error line short: only text longer than 40 characters is cut, and "..." marks
        // the cut.
        std::string shown = text.size() > 40 ? text.substr(0, 40) + "..." : text;
        error = LoadError{document, key, "is not a date \"dd/MM/yyyy HH:mm:ss\": \"" + shown + "\""};
        return false;
    }
    return true;
}

// Shows the atlas picture of that name in the image; a name the atlas does
// not hold leaves the image without a picture.
void ShowPicture(Object* holder, const std::string& atlas, const std::string& name) {
    // A null holder, or one without an Image, is tolerated; pictures are the one part of the
    // record that cannot stop the load.
    Image* image = holder ? holder->GetComponent<Image>() : nullptr;
    if (!image) {
        LOG_DEBUG("record: no image to show {} \"{}\"", atlas, name);
        return;
    }
    if (Assets::Get().FindInAtlas(atlas, name)) {
        image->sprite = atlas + "/" + name;
    } else {
        LOG_WARN("record: {} has no picture \"{}\"; shown without one", atlas, name);
        // Without this the picture of an earlier load would stay in the image.
        image->sprite.clear();
    }
}

// Takes the error instead of a reader, since a date error from ReadDate belongs to no reader.
std::optional<LoadError> RecordFailed(const LoadError& error) {
    LOG_ERROR("record: {}; loading stopped", error.ToString());
    return error;
}
}  // namespace

// The hub may be null, in which case no event is raised. The system language matters only while
// the record's language is "default".
std::optional<LoadError> GameSetup::SetupUser(const DataSnapshot* publicDoc, const DataSnapshot* privateDoc,
                                              const DataSnapshot* configDoc, DAO& dao, EventManager* hub,
                                              const std::string& systemLanguage, const NumberCulture& culture) {
    SnapshotReader pub(publicDoc, PUBLIC, culture);
    SnapshotReader priv(privateDoc, PRIVATE, culture);
    SnapshotReader config(configDoc, CONFIG, culture);
    Record r;

    // 1-2. statistics and balances; the balances as 64-bit numbers (see the header)
    constexpr int COUNT = std::numeric_limits<int>::max();
    // Counts and balances are bounded from 0, the level from 1. The chain stops at the first read
    // that fails, so nothing after it is attempted.
    if (!pub.Int("stats/wins", 0, COUNT, r.winsNumber) || !pub.Int("stats/jackpots", 0, COUNT, r.jackpotsNumber) ||
        !pub.Double("stats/biggest-win", 0, MAX_BALANCE, r.biggestWin) ||
        !pub.Int("stats/cards-played", 0, COUNT, r.cardsPlayed) || !pub.Double("coins", 0, MAX_BALANCE, r.coins) ||
        !pub.Double("gems", 0, MAX_BALANCE, r.gems) || !pub.Int("level", 1, MAX_LEVEL, r.level))
        return RecordFailed(*pub.Error());
    // Reads from different documents stay in separate tests, because each failure dereferences the
    // error of its own reader and another reader's would be empty.
    if (!priv.Double("experience", 0, MAX_BALANCE, r.xp)) return RecordFailed(*priv.Error());
    // 3. the multiplier comes from the configuration, not the record
    if (!config.Float("exp-multiplier", r.expMultiplier)) return RecordFailed(*config.Error());
    // 4-5. consent and the streak days
    if (!priv.Flag("termsaccepted", r.acceptedTerms)) return RecordFailed(*priv.Error());
    // Days and quests use the fallback false, so an entry that is absent counts as not claimed or
    // not paid.
    for (int d = 0; d < 7; ++d)
        if (!priv.FlagOr("daily-streak/" + std::to_string(d), false, r.daysComplete[std::size_t(d)]))
            return RecordFailed(*priv.Error());
    // which of the day's quests have paid (the login day clears them on a new day)
    for (int q = 0; q < 5; ++q)
        if (!priv.FlagOr("daily-quests/" + std::to_string(q), false, r.dailyQuestsPaid[std::size_t(q)]))
            return RecordFailed(*priv.Error());
    // the day's counters the quests follow, so a relaunch the same day goes on counting
    if (!priv.Int("daily-counters/cards-played", 0, COUNT, r.dailyCardsPlayed) ||
        !priv.Int("daily-counters/wins", 0, COUNT, r.dailyWins) ||
        !priv.Int("daily-counters/big-wins", 0, COUNT, r.dailyBigWins) ||
        !priv.Double("daily-counters/coins-won", 0, MAX_BALANCE, r.dailyCoinsWon) ||
        !priv.Int("daily-counters/spins", 0, COUNT, r.dailySpins))
        return RecordFailed(*priv.Error());
    // 6-8. dates; "" is never
    std::optional<LoadError> dateError;
    // Only these two dates need locals: they turn "never" into the minimum date below, while the
    // last login stays optional in the Record until the copy.
    std::optional<Date> first, prize;
    if (!ReadDate(priv, PRIVATE, "first-time-login", first, dateError) ||
        !ReadDate(priv, PRIVATE, "last-time-login", r.lastLogin, dateError) ||
        !ReadDate(priv, PRIVATE, "last-prize-claimed", prize, dateError))
        return RecordFailed(dateError ? *dateError : *priv.Error());
    r.firstLogin = first.value_or(Date::Min());
    r.lastPrizeClaimed = prize.value_or(Date::Min());
    // 9-11. pictures, profile, language
    if (!pub.Name("avatar-image", r.avatar) || !pub.Name("avatar-border", r.border) ||
        !pub.Text("name", r.playerName))
        return RecordFailed(*pub.Error());
    if (!priv.Text("age", r.playerAge) || !priv.Text("gender", r.playerGender) ||
        !priv.Text("location", r.playerLocation))
        return RecordFailed(*priv.Error());
    if (!pub.Int("country-id", r.playerCountryId)) return RecordFailed(*pub.Error());
    if (!priv.Name("language", r.language)) return RecordFailed(*priv.Error());
    // 14. read now, applied last
    if (!priv.Int("analytics/sessions", 0, std::numeric_limits<int>::max(), r.sessions)) return RecordFailed(*priv.Error());

    // Everything read: into the player state, in the loader's order.
    dao.winsNumber = r.winsNumber;
    dao.jackpotsNumber = r.jackpotsNumber;
    dao.biggestWin = r.biggestWin;
    dao.cardsPlayed = r.cardsPlayed;
    dao.coins = r.coins;
    dao.gems = r.gems;
    dao.level = r.level;
    dao.xp = r.xp;
    dao.expMultiplier = r.expMultiplier;
    dao.acceptedTerms = r.acceptedTerms;
    dao.daysComplete = r.daysComplete;
    dao.dailyQuestsPaid = r.dailyQuestsPaid;
    dao.dailyCardsPlayed = r.dailyCardsPlayed;
    dao.dailyWins = r.dailyWins;
    dao.dailyBigWins = r.dailyBigWins;
    dao.dailyCoinsWon = r.dailyCoinsWon;
    dao.dailySpins = r.dailySpins;
    dao.firstLogin = r.firstLogin;
    // The test also guards the dereference, as an empty optional holds no date to copy.
    if (r.lastLogin) dao.lastLogin = *r.lastLogin;
    dao.lastPrizeClaimed = r.lastPrizeClaimed;
    // The picture names are not stored in the player state here; they go straight to the images it
    // points to.
    ShowPicture(dao.playerAvatar, dao.avatarAtlas, r.avatar);
    ShowPicture(dao.playerBorder, dao.borderAtlas, r.border);
    dao.playerName = r.playerName;
    dao.playerAge = r.playerAge;
    dao.playerGender = r.playerGender;
    dao.playerLocation = r.playerLocation;
    dao.playerCountryId = r.playerCountryId;
    // The record keeps "default" until the language is next written.
    if (r.language == "default")
        dao.language = Device::IsPortuguese(systemLanguage) ? "pt_br" : "en_us";
    else
        dao.language = r.language;
    // Listeners run inside this call. They find the new language, balances and level, but maxxp
    // and sessions are set only afterwards.
    if (hub) hub->CallLanguageSelected();
    // The threshold is derived from the level and not read from the record, so dao.level must be
    // set first. GameFunctions::GetExpPerc divides by it: 50 xp against a threshold of 200 fills a
    // quarter of the bar.
    dao.maxxp = LevelRules{}.NextLevelExpAt(dao.level);
    dao.sessions = r.sessions;
    LOG_INFO("record: player loaded, level {}", dao.level);
    return std::nullopt;
}

std::optional<LoadError> GameSetup::SetupUser() {
    assert(DAO::instance && "the player state must exist before the record loads");
    // The documents go in as public, private, configuration. All three parameters have the same
    // pointer type, so the compiler would accept them swapped.
    return SetupUser(userPublic.get(), userPrivate.get(), gameVariables.get(), *DAO::instance, EventManager::instance,
                     Device::SystemLanguage());
}
