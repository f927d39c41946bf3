// The player-record loader on real record documents (tests/data/record).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/assets/Assets.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Image.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/support/GameState.h"

using nlohmann::json;

namespace {
// Takes a full path, since the configuration and the player records live under different roots. A
// failed read is reported as a test failure and yields a null json, so later errors in the same
// test may only be consequences.
json ReadJson(const std::string& path) {
    std::string error;
    auto snap = JsonSnapshot::FromFile(path, &error);
    EXPECT_TRUE(snap) << error;
    return snap ? json::parse(*snap->GetRawJsonValue()) : json();
}

// Holds the editable documents and a live game state for SetupUser. The order of members matters:
// game must exist before dao binds to it, and both must exist before the constructor subscribes to
// the hub.
struct RecordLoader : testing::Test {
    json config = ReadJson(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/game-variables.json");
    json record = ReadJson(std::string(SCRATCH_TEST_DATA) + "/record/returning-player.json");
    ScopedGameState game;
    DAO& dao = game.State();
    std::string systemLanguage = "en_US";
    int languageEvents = 0;
    std::string languageAtEvent;

    RecordLoader() {
        // Copies the language at the moment the event fires, which shows whether the loader set it
        // before raising. It reads the fixture's dao, so the copy says nothing about a load into
        // another DAO; the counter still works for those.
        game.Hub().OnLanguageSelected.Subscribe(this, [this] {
            ++languageEvents;
            languageAtEvent = dao.language;
        });
    }

    // Swaps in both halves of the player record at once and leaves the configuration alone. Call
    // it before Load and before any edits, which it would discard.
    void UseRecord(const std::string& name) { record = ReadJson(std::string(SCRATCH_TEST_DATA) + "/record/" + name); }

    std::optional<LoadError> Load() { return Load(dao); }
    // Splits the record into its public and private halves and passes the configuration as a third
    // document. Tests that must show a failed load changes nothing pass a fresh DAO here; the
    // overload above fills the live game state. Events go to the fixture's hub in both cases.
    std::optional<LoadError> Load(DAO& into) {
        auto pub = JsonSnapshot::FromJson(record["user-public"]);
        auto priv = JsonSnapshot::FromJson(record["user-private"]);
        auto conf = JsonSnapshot::FromJson(config);
        return GameSetup::SetupUser(pub.get(), priv.get(), conf.get(), into, &game.Hub(), systemLanguage,
                                    NumberCulture::Invariant());
    }
};

// A sprite a test can look up by atlas and name.
void AddPicture(const std::string& atlas, const std::string& name) {
    // The lookup needs a registered sprite with a matching name; the 2 x 2 pixels are just a small
    // stand-alone image, and their content is not checked.
    Sprite sprite;
    sprite.name = name;
    sprite.pixels = std::make_shared<Pixels>(2, 2);
    Assets::Get().AddToAtlas(atlas, sprite);
}
}  // namespace

TEST_F(RecordLoader, ReturningPlayerFillsThePlayerState) {
    // Starts from an older date, so the 2024 value expected below can only come from the record.
    dao.lastLogin = *Date::FromParts(2020, 1, 1);
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();

    EXPECT_EQ(dao.coins, 150000);  // stored as the number 150000
    EXPECT_EQ(dao.gems, 42);
    EXPECT_EQ(dao.level, 12);
    EXPECT_EQ(dao.winsNumber, 321);
    EXPECT_EQ(dao.jackpotsNumber, 3);
    EXPECT_EQ(dao.biggestWin, 250000);
    EXPECT_EQ(dao.cardsPlayed, 1234);
    EXPECT_EQ(dao.xp, 640);
    EXPECT_TRUE(dao.acceptedTerms);
    EXPECT_EQ(dao.playerName, "Marina");
    EXPECT_EQ(dao.playerAge, "34");
    EXPECT_EQ(dao.playerGender, "F");
    EXPECT_EQ(dao.playerLocation, "Recife");
    EXPECT_EQ(dao.playerCountryId, 31);
    EXPECT_EQ(dao.language, "pt_br");
    EXPECT_EQ(dao.sessions, 57);
    EXPECT_EQ(dao.dailyCardsPlayed, 12);
    EXPECT_EQ(dao.dailyWins, 3);
    EXPECT_EQ(dao.dailyBigWins, 1);
    EXPECT_EQ(dao.dailyCoinsWon, 87500.5);
    EXPECT_EQ(dao.dailySpins, 1);
    // The level rules: 12 x (200 + 40 x 13).
    EXPECT_EQ(dao.maxxp, 8640);
    // "daily-streak" holds only "0" and "1": the rest read as false.
    EXPECT_EQ(dao.daysComplete, (std::array<bool, 7>{true, true, false, false, false, false, false}));
    // Likewise the quests that paid today.
    EXPECT_EQ(dao.dailyQuestsPaid, (std::array<bool, 5>{false, true, false, false, true}));
    // Dates to the second.
    EXPECT_EQ(dao.firstLogin, *Date::FromParts(2024, 2, 3, 8, 15, 0));
    // The stored last login replaces the value set above. Only an empty stored date leaves the
    // current one in place.
    EXPECT_EQ(dao.lastLogin, *Date::FromParts(2024, 2, 28, 21, 5, 9));
    EXPECT_EQ(dao.lastPrizeClaimed, *Date::FromParts(2024, 2, 27, 20, 59, 59));
    // Written only: the loader leaves them at their start values.
    EXPECT_EQ(dao.gemsSpend, 0);
    EXPECT_EQ(dao.videosWatched, 0);
    // The language event is raised once, after the language is set.
    EXPECT_EQ(languageEvents, 1);
    EXPECT_EQ(languageAtEvent, "pt_br");
}

TEST_F(RecordLoader, DefaultLanguageFollowsTheDevice) {
    struct Case {
        const char* stored;
        const char* device;
        const char* loaded;
    };
    // Only the stored word "default" brings the device language into play. Both "pt_BR" and "pt"
    // then give "pt_br", while Spanish and an unknown device language fall back to "en_us". The
    // last two rows store a real choice that disagrees with the device, and the stored choice
    // wins.
    for (const Case& c : {Case{"default", "pt_BR", "pt_br"}, Case{"default", "pt", "pt_br"},
                          Case{"default", "en_US", "en_us"}, Case{"default", "", "en_us"},
                          Case{"default", "es_ES", "en_us"}, Case{"en_us", "pt_BR", "en_us"},
                          Case{"pt_br", "en_US", "pt_br"}}) {
        // The same record is reused across the passes; only this key and the device language
        // change, so no reset is needed.
        record["user-private"]["language"] = c.stored;
        systemLanguage = c.device;
        auto error = Load();
        ASSERT_FALSE(error) << error->ToString();
        EXPECT_EQ(dao.language, c.loaded) << c.stored << " on a " << c.device << " device";
    }
}

TEST_F(RecordLoader, EmptyDatesMeanNeverAndAnEmptyLastLoginKeepsTheCurrentOne) {
    // All three dates start as a real moment. That way a field the loader cleared can be told from
    // one it never touched.
    const Date now = *Date::FromParts(2024, 5, 6, 7, 8, 9);
    dao.lastLogin = now;
    dao.firstLogin = now;
    dao.lastPrizeClaimed = now;
    record["user-private"]["first-time-login"] = "";
    record["user-private"]["last-time-login"] = "";
    record["user-private"]["last-prize-claimed"] = "";
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();
    EXPECT_TRUE(dao.firstLogin.IsMin());  // start-up then treats it as a first login
    EXPECT_TRUE(dao.lastPrizeClaimed.IsMin());
    EXPECT_EQ(dao.lastLogin, now);
}

TEST_F(RecordLoader, ADateRoundTripsToTheSecond) {
    // A day above 12 shows up any swap of day and month, and the odd second shows up rounding to
    // the minute.
    const Date stamp = *Date::FromParts(1999, 12, 31, 23, 59, 58);
    record["user-private"]["first-time-login"] = stamp.Format();
    // Just 59 seconds above the minimum date. It must load as a real date and not be taken for the
    // minimum, which stands for "never".
    record["user-private"]["last-time-login"] = Date::Min().AddSeconds(59).Format();
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();
    EXPECT_EQ(dao.firstLogin, stamp);
    EXPECT_EQ(dao.firstLogin.Format(), "31/12/1999 23:59:58");
    EXPECT_EQ(dao.lastLogin, Date::Min().AddSeconds(59));
}

TEST_F(RecordLoader, LargeAndFractionalBalancesLoadExactly) {
    UseRecord("big-balances.json");
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();
    // The fraction .25 is exact in binary, so strict equality is fair. The value needs more digits
    // than a float holds and exceeds 32 bits, so a narrower type anywhere on the way would show
    // here.
    EXPECT_EQ(dao.coins, 12345678901.25);
    EXPECT_EQ(dao.gems, 0.5);
    EXPECT_EQ(dao.xp, 2500000000.0);
    // This is 2 to the power 32, plus 0.75: wrapping to 32 bits or dropping the fraction would
    // both be caught.
    EXPECT_EQ(dao.biggestWin, 4294967296.75);
    // The largest 32-bit signed integer, so the top of the count's range still loads.
    EXPECT_EQ(dao.cardsPlayed, 2147483647);
    // The multiplier is the configuration's, not the record's 1.5.
    EXPECT_EQ(dao.expMultiplier, 1.0f);
    EXPECT_EQ(dao.language, "en_us");
}

// Values no player can have are refused by key, as a missing one is, and
// change nothing; the edges of each range still load.
TEST_F(RecordLoader, AValueOutOfItsRangeIsAnErrorNamingTheKey) {
    struct Case {
        const char* half;
        const char* key;   // JSON pointer into that half
        json value;
        const char* problem;   // null: loads
    };
    // Limits are inclusive: 9007199254740992, which is 2 to the power 53, loads as a balance, and
    // levels 1 and MAX_LEVEL load while 0 does not. Experience and the coin counters refuse
    // negatives too. Picture and language names are refused when they are empty, contain a slash
    // or, as in the border row, run to 65 letters.
    const std::vector<Case> cases = {
        {"user-public", "/coins", -1e15, "must be from 0 to 9.007199254740992E+15, not -1E+15"},
        {"user-public", "/coins", 1.7e308, "must be from 0 to 9.007199254740992E+15, not 1.7E+308"},
        {"user-public", "/coins", "NaN", "is not a number"},
        {"user-public", "/coins", 9007199254740992.0, nullptr},
        {"user-public", "/gems", -5, "must be from 0"},
        {"user-public", "/gems", 0, nullptr},
        {"user-public", "/stats/biggest-win", -0.5, "must be from 0"},
        {"user-public", "/stats/wins", -1, "must be from 0 to 2147483647, not -1"},
        {"user-public", "/stats/jackpots", -3, "must be from 0"},
        {"user-public", "/stats/cards-played", -1, "must be from 0"},
        {"user-public", "/level", -7, "must be from 1 to 10000000, not -7"},
        {"user-public", "/level", 0, "must be from 1 to 10000000, not 0"},
        {"user-public", "/level", 2147483647, "must be from 1 to 10000000, not 2147483647"},
        {"user-public", "/level", 1, nullptr},
        {"user-public", "/level", MAX_LEVEL, nullptr},
        {"user-private", "/experience", -1e18, "must be from 0"},
        {"user-private", "/analytics/sessions", -1, "must be from 0"},
        {"user-private", "/daily-counters/wins", -1, "must be from 0"},
        {"user-private", "/daily-counters/coins-won", -0.5, "must be from 0"},
        {"user-public", "/avatar-image", "../../..", "is not a name"},
        {"user-public", "/avatar-image", "", "is not a name"},
        {"user-public", "/avatar-border", "Border_gold3/x", "is not a name"},
        {"user-public", "/avatar-border", std::string(65, 'a'), "is not a name"},
        {"user-private", "/language", "../en_us", "is not a name"},
        {"user-private", "/language", "en_us", nullptr},
    };
    const json original = record;
    for (const Case& c : cases) {
        // Undoes the previous edit, so each case has one changed value and an error can only come
        // from that key.
        record = original;
        record[c.half][json::json_pointer(c.key)] = c.value;
        // A fresh state per case, so after a refused load its fields can be compared with those of
        // an untouched DAO.
        DAO loaded;
        const auto error = Load(loaded);
        // Drops the leading slash of the JSON pointer: "/stats/wins" becomes "stats/wins", the
        // form in which the loader reports keys.
        const std::string key = std::string(c.key).substr(1);
        if (!c.problem) {
            EXPECT_FALSE(error) << key << " " << c.value << ": " << error->ToString();
            continue;
        }
        // Must be fatal, because the checks after it read through error.
        ASSERT_TRUE(error) << key << " " << c.value << " should not load";
        EXPECT_EQ(error->document, c.half);
        EXPECT_EQ(error->key, key);
        EXPECT_NE(error->problem.find(c.problem), std::string::npos) << error->ToString();
        EXPECT_EQ(loaded.coins, DAO{}.coins) << key;
        EXPECT_EQ(loaded.level, DAO{}.level) << key;
    }
    record = original;
    record["user-public"]["level"] = MAX_LEVEL;
    ASSERT_FALSE(Load());
    // The level rule at its top end: 10000000 x (200 + 40 x 10000001) = 10000000 x 400000240,
    // about 4.0E+15. That is still below 2 to the power 53, so the result is exact. Working it out
    // in 32-bit integers would overflow.
    EXPECT_EQ(dao.maxxp, 10'000'000.0 * (200 + 40 * 10'000'001.0));
}

TEST_F(RecordLoader, PicturesAreLookedUpByNameInTheirAtlases) {
    // Stays in scope across both loads below, which change the images through the object pointers
    // stored in dao.
    Scene scene;
    Object* avatar = scene.CreateObject("Avatar");
    Object* border = scene.CreateObject("Border");
    // Both images start with an old picture, so the test can tell a replaced picture from a
    // cleared or untouched one.
    avatar->AddComponent<Image>()->sprite = "avatarAtlas/Old";
    border->AddComponent<Image>()->sprite = "borderAtlas/Old";
    dao.playerAvatar = avatar;
    dao.playerBorder = border;
    // The atlas names come from dao, the same fields the loader is given, so the test does not
    // depend on their spelling here.
    AddPicture(dao.avatarAtlas, "RecordTest_Avatar");
    AddPicture(dao.borderAtlas, "RecordTest_Border");

    record["user-public"]["avatar-image"] = "RecordTest_Avatar";
    record["user-public"]["avatar-border"] = "RecordTest_Border";
    auto error = Load();
    ASSERT_FALSE(error) << error->ToString();
    EXPECT_EQ(avatar->GetComponent<Image>()->sprite, "avatarAtlas/RecordTest_Avatar");
    EXPECT_EQ(border->GetComponent<Image>()->sprite, "borderAtlas/RecordTest_Border");

    // A name the atlas does not hold loads without error and shows no picture.
    record["user-public"]["avatar-image"] = "RecordTest_NoSuchAvatar";
    // Loads into the same state again, with the avatar already showing a found picture. An unknown
    // name has to clear it rather than leave the previous player picture on screen.
    error = Load();
    ASSERT_FALSE(error) << error->ToString();
    EXPECT_EQ(avatar->GetComponent<Image>()->sprite, "");
    EXPECT_EQ(border->GetComponent<Image>()->sprite, "borderAtlas/RecordTest_Border");
}

TEST_F(RecordLoader, AMissingOrUnparsableKeyIsAnErrorNamingItAndChangesNothing) {
    struct Case {
        const char* half;  // "user-public", "user-private" or "config"
        const char* key;   // JSON pointer into that half
        json value;        // null: remove the key
        const char* problem;
    };
    // A 32-bit integer must be whole and at most 2147483647, so 2.5 and 3000000000 fail alike.
    // Dates must match day/month/year with two-digit fields and exist in the calendar: year-first
    // text, 31 February and the unpadded "1/2/2024 8:15:00" are all refused. For the streak and
    // quest lists an absent entry reads as false, but one that is present and malformed is still
    // an error.
    const std::vector<Case> cases = {
        {"user-public", "/coins", nullptr, "is missing"},
        {"user-public", "/stats/wins", nullptr, "is missing"},
        {"user-public", "/avatar-border", nullptr, "is missing"},
        {"user-public", "/level", 2.5, "is not a 32-bit integer"},
        {"user-public", "/level", 3000000000.0, "is not a 32-bit integer"},
        {"user-public", "/country-id", "Brazil", "is not a 32-bit integer"},
        {"user-public", "/gems", "lots", "is not a number"},
        {"user-public", "/coins", true, "is a flag"},
        {"user-private", "/experience", nullptr, "is missing"},
        {"user-private", "/termsaccepted", "yes", "is not a flag"},
        {"user-private", "/first-time-login", nullptr, "is missing"},
        {"user-private", "/first-time-login", "2024-02-03 08:15:00", "is not a date"},
        {"user-private", "/last-time-login", "31/02/2024 10:00:00", "is not a date"},
        {"user-private", "/last-prize-claimed", "1/2/2024 8:15:00", "is not a date"},
        {"user-private", "/language", nullptr, "is missing"},
        {"user-private", "/analytics/sessions", nullptr, "is missing"},
        {"user-private", "/daily-streak/3", "maybe", "is not a flag"},
        {"user-private", "/daily-quests/0", "1", "is not a flag"},
        {"user-private", "/daily-counters/cards-played", nullptr, "is missing"},   // a record from before they were kept
        {"user-private", "/daily-counters/coins-won", "lots", "is not a number"},
        {"config", "/exp-multiplier", nullptr, "is missing"},
    };
    const json original = record;
    const json originalConfig = config;
    for (const Case& c : cases) {
        // Both documents are restored, since a case may have edited either one. This has to happen
        // before doc is bound below, so that the edit lands in the restored copy.
        record = original;
        config = originalConfig;
        json& doc = std::string(c.half) == "config" ? config : record[c.half];
        // Removal works on the parent: for "/stats/wins" it finds "/stats" and erases "wins" from
        // it. A null value is taken as the order to remove, so this table cannot test a key that
        // holds a JSON null.
        if (c.value.is_null())
            doc[json::json_pointer(c.key).parent_pointer()].erase(json::json_pointer(c.key).back());
        else
            doc[json::json_pointer(c.key)] = c.value;

        // before is never loaded and serves as the reference for every field compared below.
        DAO before, loaded;
        // The listener keeps counting across cases, so the count is cleared before each load.
        languageEvents = 0;
        auto error = Load(loaded);
        const std::string key = std::string(c.key).substr(1);
        ASSERT_TRUE(error) << c.half << " " << key << " should not load";
        // The configuration is reported under its document name, "game-variables", while the two
        // record halves use the same names as the table.
        EXPECT_EQ(error->document, std::string(c.half) == "config" ? "game-variables" : c.half) << key;
        EXPECT_EQ(error->key, key);
        EXPECT_NE(error->problem.find(c.problem), std::string::npos) << key << ": " << error->ToString();
        EXPECT_EQ(loaded.coins, before.coins) << key;
        EXPECT_EQ(loaded.level, before.level) << key;
        EXPECT_EQ(loaded.winsNumber, before.winsNumber) << key;
        EXPECT_EQ(loaded.language, before.language) << key;
        EXPECT_EQ(loaded.playerName, before.playerName) << key;
        // A failed load must stay silent as well: listeners may act on the language event only
        // when a record was really taken over.
        EXPECT_EQ(languageEvents, 0) << key;
    }
}
