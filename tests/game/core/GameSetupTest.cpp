/*
 * Runs GameSetup::SetupGame on the shipped cloud documents and on edited copies of them. A test
 * changes the JSON held by the fixture, calls Load, then reads the card catalogue, odds and
 * trophies out of dao. Load turns the current JSON into snapshots on each call, so edits have to
 * come before it. A successful load returns an empty optional; a failed one returns a LoadError
 * naming the document and key, and dao is expected to stay as it was.
 */
#include "game/core/GameSetup.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <functional>

#include "engine/core/Log.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/support/GameState.h"

using nlohmann::json;

namespace {
// Goes through JsonSnapshot, then parses its raw text back into a json value that tests can edit.
// A failed read is recorded without stopping the test, and the caller gets a null json.
json ReadAsset(const std::string& name) {
    std::string error;
    auto snap = JsonSnapshot::FromFile(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/" + name, &error);
    EXPECT_TRUE(snap) << error;
    return snap ? json::parse(*snap->GetRawJsonValue()) : json();
}

// The shipped documents, edited per test.
struct Loader : testing::Test {
    // GoogleTest builds a new fixture for each test, so edits to these copies never reach another
    // test.
    json config = ReadAsset("game-variables.json");
    json record = ReadAsset("new-user-setup.json")["user-private"];
    DAO dao;

    // The snapshots are destroyed when this returns, so nothing the loader leaves in dao may point
    // into them. The culture matters only for values stored as text; JSON numbers load the same
    // under any culture.
    std::optional<LoadError> Load(const NumberCulture& culture = NumberCulture::Invariant()) {
        auto c = JsonSnapshot::FromJson(config);
        auto r = JsonSnapshot::FromJson(record);
        return GameSetup::SetupGame(c.get(), r.get(), dao, culture);
    }
};
}  // namespace

TEST_F(Loader, ShippedDocumentsLoad) {
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();
    // Fatal on purpose: the loop below indexes ten cards and would run past the end of a shorter
    // catalogue.
    ASSERT_EQ(dao.cards.size(), 10u);
    // Supplies the built-in per-game lists as the expected values. They must stay in step with the
    // shipped document, so changing a card in one place only makes this test fail.
    GameSetup builtIn;
    for (int i = 0; i < 10; ++i) {
        const auto& card = dao.cards[std::size_t(i)];
        EXPECT_EQ(card.Id, i);
        EXPECT_EQ(card.name, builtIn.temporarycards[std::size_t(i)]);
        EXPECT_EQ(card.gemsToUnlock, builtIn.temporarygemsToUnlock[std::size_t(i)]);
        EXPECT_EQ(card.trophiesToUnlock, builtIn.temporarytrophiesToUnlock[std::size_t(i)]);
        EXPECT_EQ(card.mediumbetunlocked, builtIn.temporarymediumbetlvunlocked[std::size_t(i)]);
        EXPECT_EQ(card.highbetunlocked, builtIn.temporaryhighbetlvunlocked[std::size_t(i)]);
        EXPECT_EQ(card.unlocked, builtIn.temporaryunlocked[std::size_t(i)]);
    }
    // The shipped odds are the player state's own defaults.
    DAO defaults;
    EXPECT_EQ(dao.winRatio, defaults.winRatio);
    EXPECT_EQ(dao.loseRatio, defaults.loseRatio);
    EXPECT_EQ(dao.jackpotChance, defaults.jackpotChance);
    EXPECT_EQ(dao.loserCardPrizePerc, defaults.loserCardPrizePerc);
    EXPECT_EQ(dao.loserCardLowPrizePerc, defaults.loserCardLowPrizePerc);
    EXPECT_EQ(dao.winnerCardPrizePerc, defaults.winnerCardPrizePerc);
    EXPECT_EQ(dao.winnerCardLowPrizePerc, defaults.winnerCardLowPrizePerc);
    EXPECT_EQ(dao.winnerCardHighPrizePerc, defaults.winnerCardHighPrizePerc);
    EXPECT_EQ(dao.prizeWinMultiplier, defaults.prizeWinMultiplier);
    EXPECT_EQ(dao.currentTrophies, 0);
    EXPECT_EQ(dao.lowBetMax, 50000);
    EXPECT_EQ(dao.highBetAdd, 500000);
}

TEST_F(Loader, NewPlayerTemplateHoldsEveryRequiredKey) {
    json both = ReadAsset("new-user-setup.json");
    // Wraps the whole file, unlike the fixture's record, which holds only the "user-private" half.
    // The keys below are paths from the root, with a slash between levels.
    auto snap = JsonSnapshot::FromJson(both);
    for (const char* key : {"coins", "gems", "level", "name", "avatar-image", "avatar-border", "country-id",
                            "stats/biggest-win", "stats/cards-played", "stats/jackpots", "stats/wins"})
        EXPECT_TRUE(snap->HasChild(std::string("user-public/") + key)) << key;
    for (const char* key : {"age", "gender", "location", "language", "experience", "exp-multiplier", "termsaccepted",
                            "trophies", "first-time-login", "last-time-login", "last-prize-claimed",
                            "analytics/sessions", "analytics/daily-sessions", "analytics/gems-spend",
                            "analytics/iap-spend", "analytics/iap-total", "analytics/last-iap",
                            "analytics/videos-watched"})
        EXPECT_TRUE(snap->HasChild(std::string("user-private/") + key)) << key;
    // Value() gives text even where the document holds a number, hence the quoted expectations
    // here.
    EXPECT_EQ(snap->Child("user-public/coins")->Value(), "150000");
    EXPECT_EQ(snap->Child("user-public/gems")->Value(), "0");
    EXPECT_EQ(snap->Child("user-public/level")->Value(), "1");
    EXPECT_EQ(snap->Child("user-public/name")->Value(), "Guest");
    EXPECT_EQ(snap->Child("user-private/language")->Value(), "default");
    EXPECT_EQ(snap->Child("user-private/first-time-login")->Value(), "");
    EXPECT_EQ(JsonSnapshot::FromJson(config)->Child("exp-multiplier")->Value(), "1");
}

TEST_F(Loader, BetTablesOfGames0_1_9) {
    ASSERT_FALSE(Load());
    using Bets = std::array<double, 5>;
    // Each row is one step multiplied by 1 to 5, and the step grows with the game index. For game
    // 9 the low step is 10000 + 9 x 2000 = 28000, the medium step 100000 + 9 x 20000 = 280000 and
    // the high step 1000000 + 9 x 100000 = 1900000. Checking games 0, 1 and 9 covers the start,
    // the growth and the end of the range.
    const struct {
        int game;
        Bets low, medium, high;
    } cases[] = {
        {0, {10000, 20000, 30000, 40000, 50000}, {100000, 200000, 300000, 400000, 500000},
         {1000000, 2000000, 3000000, 4000000, 5000000}},
        {1, {12000, 24000, 36000, 48000, 60000}, {120000, 240000, 360000, 480000, 600000},
         {1100000, 2200000, 3300000, 4400000, 5500000}},
        {9, {28000, 56000, 84000, 112000, 140000}, {280000, 560000, 840000, 1120000, 1400000},
         {1900000, 3800000, 5700000, 7600000, 9500000}},
    };
    for (const auto& c : cases) {
        const auto& card = dao.cards[std::size_t(c.game)];
        EXPECT_EQ(card.lowBet, c.low) << "game " << c.game;
        EXPECT_EQ(card.mediumBet, c.medium) << "game " << c.game;
        EXPECT_EQ(card.highBet, c.high) << "game " << c.game;
    }
}

TEST_F(Loader, CatalogueOrderAndPicturePaths) {
    ASSERT_FALSE(Load());
    const auto& lucky = dao.cards[4];
    EXPECT_EQ(lucky.name, "Lucky7");
    // The three picture paths are built from the catalogue name with a folder and a suffix; the
    // title's suffix also carries a language code.
    EXPECT_EQ(lucky.cardBG, "bgs/Lucky7_bg");
    EXPECT_EQ(lucky.cardTitle, "titles/Lucky7_en_us");
    EXPECT_EQ(lucky.cardThumb, "thumbs/Lucky7_thumb");
}

TEST_F(Loader, ChanceListsTakeOnlyTheirLength) {
    // Two surplus entries: the player state has room for two values here, so "2" and "3" must be
    // ignored rather than written past the array.
    config["chance-win-card"] = {{"0", 90}, {"1", 9.7}, {"2", 55}, {"3", 1}};
    // A sixteenth multiplier. The array ends at index 14, which must keep its own 20 and not pick
    // up the 99.
    config["prize-multiplier"]["15"] = 99;
    ASSERT_FALSE(Load());
    EXPECT_EQ(dao.winnerCardPrizePerc, (std::array<float, 2>{90, 9.7f}));
    EXPECT_EQ(dao.prizeWinMultiplier[14], 20.0f);
}

TEST_F(Loader, LowTierAlwaysOpensAtLevelZero) {
    config["lv_low_bet_unlock"] = {{"0", 7}, {"1", 7}};  // not a key the loader reads
    ASSERT_FALSE(Load());
    for (const auto& card : dao.cards) EXPECT_EQ(card.lowbetunlocked, 0) << card.name;
}

TEST_F(Loader, CatalogueSizeComesFromTheDocument) {
    // Only the names shrink to three; the per-game lists keep their ten entries. The number of
    // names decides how many cards are made, and each card takes the list entries at its own
    // index.
    config["cards"] = {{"0", "GoldRush"}, {"1", "Lucky7"}, {"2", "PiggyBank"}};
    ASSERT_FALSE(Load());
    ASSERT_EQ(dao.cards.size(), 3u);
    EXPECT_EQ(dao.cards[2].name, "PiggyBank");
    EXPECT_EQ(dao.cards[2].gemsToUnlock, 20);  // the per-game lists may be longer
}

TEST_F(Loader, PrivateRecordGivesTrophiesAndOwnedGames) {
    record["trophies"] = 12;
    // Replaces the whole object, so flags from the shipped template cannot leak in. A missing
    // entry and an explicit false give the same locked card.
    record["card-unlocked"] = {{"0", true}, {"3", true}, {"5", false}};  // the rest absent: locked
    ASSERT_FALSE(Load());
    EXPECT_EQ(dao.currentTrophies, 12);
    std::vector<bool> owned;
    for (const auto& card : dao.cards) owned.push_back(card.unlocked);
    EXPECT_EQ(owned, (std::vector<bool>{true, false, false, true, false, false, false, false, false, false}));
}

TEST_F(Loader, ValuesConvertThroughTheirText) {
    // JSON numbers arrive unchanged whatever the device's culture; texts
    // are read as the device writes numbers.
    config["chance"]["win"] = 25.0;
    // Text is accepted for an integer, with spaces around it allowed as in " 16 " below. The
    // jackpot's "0,5" reads as one half because the comma is the decimal sign in the culture
    // passed to Load. The flag text "True" shows that a capital letter is accepted.
    config["chance"]["lose"] = "75";
    config["chance"]["jackpot"] = "0,5";
    config["gems-to-unlock"]["1"] = " 16 ";
    record["card-unlocked"]["1"] = "True";
    ASSERT_FALSE(Load(NumberCulture::PortugueseBrazil()));
    EXPECT_EQ(dao.winRatio, 25);
    EXPECT_EQ(dao.loseRatio, 75);
    EXPECT_EQ(dao.jackpotChance, 0.5f);
    EXPECT_EQ(dao.winnerCardPrizePerc[1], 9.7f);  // a JSON number, untouched by the comma culture
    EXPECT_EQ(dao.cards[1].gemsToUnlock, 16);
    EXPECT_TRUE(dao.cards[1].unlocked);
}

TEST_F(Loader, MissingOrBadLeafStopsTheLoadAndNamesTheKey) {
    // Each edit breaks one leaf of the configuration or the record, and the message is the full
    // expected text, so rewording an error in the loader means updating this table. The 3e9 case
    // is a whole number but exceeds 2147483647, so it fails as an integer just as 80.5 does.
    const struct {
        const char* what;
        std::function<void(json&, json&)> edit;
        const char* message;
    } cases[] = {
        {"missing odds", [](json& c, json&) { c["chance"].erase("win"); }, R"(game-variables: "chance/win" is missing)"},
        {"fractional integer", [](json& c, json&) { c["chance"]["lose"] = 80.5; },
         R"(game-variables: "chance/lose" is not a 32-bit integer: "80.5")"},
        {"too large", [](json& c, json&) { c["gems-to-unlock"]["3"] = 3e9; },
         R"(game-variables: "gems-to-unlock/3" is not a 32-bit integer: "3000000000")"},
        {"short chance list", [](json& c, json&) { c["chance-win-bigprize"].erase("3"); },
         R"(game-variables: "chance-win-bigprize/3" is missing)"},
        {"text that is no number", [](json& c, json&) { c["prize-multiplier"]["2"] = "half"; },
         R"(game-variables: "prize-multiplier/2" is not a 32-bit number: "half")"},
        {"flag for a number", [](json& c, json&) { c["chance"]["jackpot"] = true; },
         R"(game-variables: "chance/jackpot" is a flag, not a number)"},
        {"short per-game list", [](json& c, json&) { c["lv_hard_bet_unlock"].erase("9"); },
         R"(game-variables: "lv_hard_bet_unlock/9" is missing)"},
        {"gap in the names", [](json& c, json&) { c["cards"].erase("4"); }, R"(game-variables: "cards/4" is missing)"},
        {"no catalogue", [](json& c, json&) { c.erase("cards"); }, R"(game-variables: "cards" is missing)"},
        {"catalogue not a list", [](json& c, json&) { c["cards"] = "Lucky7"; },
         R"(game-variables: "cards" is a single value, not a list)"},
        {"subtree for a value", [](json& c, json&) { c["chance"]["win"] = {{"a", 1}}; },
         R"(game-variables: "chance/win" holds a subtree, not a value)"},
        {"no trophies", [](json&, json& r) { r.erase("trophies"); }, R"(user-private: "trophies" is missing)"},
        {"trophies below 0", [](json&, json& r) { r["trophies"] = -100; },
         R"(user-private: "trophies" must be from 0 to 2147483647, not -100)"},
        {"bad owned flag", [](json&, json& r) { r["card-unlocked"]["2"] = "yes"; },
         R"(user-private: "card-unlocked/2" is not a flag: "yes")"},
    };
    for (const auto& c : cases) {
        // Saved before the edit and put back at the end of the pass, so each case starts from
        // intact documents with a single fault.
        json config0 = config, record0 = record;
        c.edit(config, record);
        dao.cards.clear();
        // A marker the shipped document does not hold: its win ratio is 20. Finding -1 afterwards
        // proves the failed load did not write the odds, even when the fault lies in a later key
        // or in the other document.
        dao.winRatio = -1;
        // Created anew for each case, so a message logged by an earlier case cannot satisfy the
        // check.
        LogCapture log;
        auto error = Load();
        ASSERT_TRUE(error) << c.what;
        EXPECT_EQ(error->ToString(), c.message) << c.what;
        EXPECT_TRUE(log.Contains(c.message)) << c.what;
        EXPECT_TRUE(dao.cards.empty()) << c.what << ": nothing is half loaded";
        EXPECT_EQ(dao.winRatio, -1) << c.what;
        config = config0;
        record = record0;
    }
}

TEST_F(Loader, LoadsThroughTheInstanceAndTheStartUpSnapshots) {
    // The SetupGame overload without arguments has no DAO parameter and fills the current game
    // state, so one has to be in place before the call.
    ScopedGameState game;
    GameSetup setup;
    // With no snapshots set, the load reports the first required key as missing instead of failing
    // on a null pointer.
    auto missing = setup.SetupGame();  // nothing read yet
    ASSERT_TRUE(missing);
    EXPECT_EQ(missing->ToString(), R"(game-variables: "chance/win" is missing)");
    setup.gameVariables = JsonSnapshot::FromJson(config);
    setup.userPrivate = JsonSnapshot::FromJson(record);
    EXPECT_FALSE(setup.SetupGame());
    // The result lands in the scoped state; the fixture's own dao takes no part in this test.
    EXPECT_EQ(game.State().cards.size(), 10u);
}
