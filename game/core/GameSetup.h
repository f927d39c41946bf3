#pragma once
// The configuration loader: turns the "game-variables" document into the
// player state's tuning (card odds, prize chances, multipliers) and builds
// the catalogue of games with their picture paths and bet tables, taking
// "trophies" and "card-unlocked" from the private player record. Runs once
// per start, from the start-up step that runs the loaders in order; the
// player-record loader (SetupUser) follows it and copies both halves of the
// player record into the player state.
//
// Loading is all or nothing: every key is required (the absent-tolerant
// ones are "card-unlocked" and "daily-streak" entries, which read as
// false), and the first missing or unparsable leaf stops the load with a
// LoadError naming it, leaving the player state as it was.
//
// The balances "coins", "gems", "experience" and "stats/biggest-win" are
// read as the 64-bit numbers the game writes, so a fraction or a value
// beyond the 32-bit range loads exactly instead of failing or wrapping.
//
// Every value is held to what a player can have: balances and counts from
// 0 (balances up to MAX_BALANCE), the level from 1 to MAX_LEVEL, picture and
// language names of the form of a name; one outside is a LoadError naming
// the key, like a missing one.
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "engine/scene/Singleton.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/SnapshotReader.h"
#include "platform/cloud/DataSnapshot.h"

// A balance is counted in a double, which holds every whole number up to
// 2^53 and no further: past it a prize added is lost, so no payout reaches it.
inline constexpr double MAX_BALANCE = 9007199254740992.0;
// Far past any player (a level a day for 27,000 years), and low enough that
// its threshold, 4e15 experience, is still below MAX_BALANCE.
inline constexpr int MAX_LEVEL = 10'000'000;

class GameSetup : public Singleton<GameSetup> {
public:
    // The catalogue values as first shipped; the loader never reads them
    // (assets/cloud/game-variables.json carries the same values).
    std::array<int, 10> temporarygemsToUnlock = {0, 15, 20, 25, 30, 35, 40, 45, 60, 100};
    std::array<int, 10> temporarytrophiesToUnlock = {0, 10, 15, 20, 30, 40, 50, 70, 90, 150};
    std::array<std::string, 10> temporarycards = {"FrozenMountain", "GoldRush", "VegasLottery", "GoldenRabbit", "Lucky7",
                                                  "EgyptianFortunes", "MoneyTree", "PiggyBank", "PotOfGold", "TreasureHunt"};
    std::array<int, 10> temporarylowbetlvunlocked = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::array<int, 10> temporarymediumbetlvunlocked = {10, 10, 20, 20, 30, 30, 40, 40, 50, 50};
    std::array<int, 10> temporaryhighbetlvunlocked = {40, 40, 50, 50, 60, 60, 70, 70, 80, 80};
    std::array<bool, 10> temporaryunlocked = {true, false, false, false, false, false, false, false, false, false};
    int temporarycurrenttrophiesToUnlock = 5;

    // The snapshots sign-in read at start-up; the loaders never read the database.
    SnapshotPtr gameVariables;  // "game-variables"
    SnapshotPtr userPublic;     // "user-public/" + user id
    SnapshotPtr userPrivate;    // "user-private/" + user id

    // The loading step of start-up, in order: "config game started",
    // SetupGame, "config user started", SetupUser, "config save server
    // started", then saveServer (the cloud sync subscribes) and setupSound.
    // The first load that fails stops it there and is returned; the steps
    // after it do not run.
    std::optional<LoadError> Init(const std::function<void()>& saveServer, const std::function<void()>& setupSound);

    std::optional<LoadError> SetupGame();  // loads into DAO::instance from the snapshots above; nullopt when loaded

    // The same load on explicit inputs (tests, the simulator).
    static std::optional<LoadError> SetupGame(const DataSnapshot* config, const DataSnapshot* privateRecord, DAO& dao,
                                              const NumberCulture& culture = NumberCulture::Device());

    // The player-record loader: both halves of the record into DAO::instance,
    // then OnLanguageSelected; the device's system language resolves
    // "default". nullopt when loaded; on an error nothing was changed.
    std::optional<LoadError> SetupUser();

    // The same load on explicit inputs. systemLanguage: "pt_BR", "en_US", ...
    // hub may be null (then no event is raised).
    static std::optional<LoadError> SetupUser(const DataSnapshot* publicRecord, const DataSnapshot* privateRecord,
                                              const DataSnapshot* config, DAO& dao, EventManager* hub,
                                              const std::string& systemLanguage,
                                              const NumberCulture& culture = NumberCulture::Device());

    // The per-game steps of SetupGame, on the card being built.
    static bool SetCards(int i, SnapshotReader& config, DAO::Card& card);     // name from "cards"/i, then the three picture paths
    static bool SetLvUnlock(int i, SnapshotReader& config, DAO::Card& card);  // low tier 0; medium and high from the level lists
};
