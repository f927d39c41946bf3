// The cloud sync on the embedded cloud: a real anonymous player is signed in
// and created from the template through the start-up sign-in, then each
// event's writer and the full write are checked in the writes they make
// (one set-value per key, with its kind) and in the database afterwards.
#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Image.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/PlayerPictures.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "tests/game/cloud/CloudDoubles.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

using namespace clouddoubles;
using nlohmann::json;

namespace {
constexpr double TIMEOUT = 30;

// Gives each test its own data folder, cloud, game state and signed-in player. Member order
// matters: members are destroyed in reverse, so the scene with its components goes first, while
// the login, database and cloud they were connected to still exist. The dao reference is bound
// from game, which therefore has to be declared before it.
struct Sync : testing::Test {
    TempFolder data;
    ScopedGameState game;
    DAO& dao = game.State();
    RecordingLogin login;
    std::shared_ptr<EmbeddedCloud> cloud;
    std::shared_ptr<RecordingDatabase> db;
    Scene scene{std::make_unique<ManualTimeSource>()};
    AuthManager* manager = nullptr;
    GameSetup* setup = nullptr;
    std::string uid;

    void SetUp() override {
        // The main-thread queue and the two sign-in classes are reached through static calls, not
        // through this fixture. They are drained and reset here and again in TearDown, so one
        // test's leftovers do not reach the next.
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
        std::string error;
        cloud = EmbeddedCloud::Open(data.Path(), std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud", error);
        // A fatal failure in SetUp makes GoogleTest skip the test body but still run TearDown, so
        // TearDown must not depend on the cloud or the manager.
        ASSERT_TRUE(cloud) << error;
        // The manager writes through this recorder, which logs each write and passes it to the
        // embedded cloud. Stored reads from the cloud itself, so it sees what really arrived
        // there.
        db = std::make_shared<RecordingDatabase>(*cloud);
        Object* account = scene.CreateObject("Account");
        setup = account->AddComponent<GameSetup>();
        manager = account->AddComponent<AuthManager>();
        // The manager is handed the address of login, which stays owned by the fixture.
        manager->Connect(db, cloud, nullptr, &login);
        Object* avatar = scene.CreateObject("Avatar");
        Object* border = scene.CreateObject("Border");
        // Both holders need an Image: Show dereferences the component without a check, and the
        // avatar writer takes its picture names from the sprites.
        avatar->AddComponent<Image>();
        border->AddComponent<Image>();
        dao.playerAvatar = avatar;
        dao.playerBorder = border;

        // The start-up chain as far as the record: sign-in, code, record, loaders, sync.
        login.onSetGameSetup = [this] {
            auto error = setup->SetupGame();
            // The user's record is loaded only if the game configuration loaded without an error.
            // UpdateServerSetup comes last because it subscribes the writers, and events raised by
            // the loaders must not be written back.
            if (!error) error = setup->SetupUser();
            // Inside the lambda a fatal check leaves only the lambda. The writers are then not
            // subscribed, and SetUp carries on.
            ASSERT_FALSE(error) << error->ToString();
            manager->UpdateServerSetup();
        };
        manager->InitializeCloudAccount();
        // Sign-in runs in two stages, and the second may start only after the first has reported
        // its end through the login double. Each counter must be exactly 1, so a stage that
        // reports twice before it is seen also fails here.
        ASSERT_TRUE(Until([&] { return login.initializedPurchasing == 1; }));
        manager->GameSetupRealTime();
        ASSERT_TRUE(Until([&] { return login.setGameSetup == 1; }));
        uid = manager->GetUserId();
        ASSERT_FALSE(uid.empty());
        // Sign-in and record creation make writes of their own. Dropping them lets every test
        // start from an empty log.
        db->log.Clear();
    }
    void TearDown() override {
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
    }

    // Polls a condition while stepping the scene by zero, so work done per step goes on although
    // game time stands still. Returns false when the time limit passes first.
    bool Until(const std::function<bool()>& cond) {
        return WaitUntil([&] {
            scene.Step(0);
            return cond();
        }, TIMEOUT);
    }
    // Reads one database path and waits for the answer. The result is the parsed JSON, JSON null
    // when the read completed without a value, or the string "unreadable" when it failed or timed
    // out, so a comparison can tell a missing key from a failed read.
    json Stored(const std::string& path) {
        std::optional<ReadResult> read;
        cloud->GetReference(path).GetValueAsync([&](const ReadResult& r) { read = r; });
        EXPECT_TRUE(WaitUntil([&] { return read.has_value(); }, TIMEOUT));
        if (!read || !read->IsCompleted()) return "unreadable";
        auto raw = (**read)->GetRawJsonValue();
        return raw ? json::parse(*raw) : json();
    }
    // The writes since the last call, as "public/key:kind" or "private/key:kind".
    std::vector<std::string> Writes() {
        std::vector<std::string> out;
        const std::string pub = "user-public/" + uid + "/", priv = "user-private/" + uid + "/";
        for (const Write& w : db->log.All()) {
            // Only a set-value has a typed value to name. Raw JSON writes and removals get fixed
            // words, so a writer that replaced a whole node or deleted a key would not match an
            // expected kind.
            std::string kind = w.op == Write::SetValue ? KindOf(*w.value) : w.op == Write::SetRaw ? "raw" : "remove";
            // rfind with position 0 tests for a prefix. With this player's uid,
            // "user-public/<uid>/stats/wins" holding a 32-bit integer becomes
            // "public/stats/wins:int32".
            if (w.path.rfind(pub, 0) == 0)
                out.push_back("public/" + w.path.substr(pub.size()) + ":" + kind);
            else if (w.path.rfind(priv, 0) == 0)
                out.push_back("private/" + w.path.substr(priv.size()) + ":" + kind);
            else
                out.push_back(w.path + ":" + kind);
        }
        // Emptying the log is what limits the next call to newer writes. Tests also call Writes
        // and ignore the result just to discard what came before.
        db->log.Clear();
        return out;
    }
    void Show(Object* holder, const std::string& sprite) { holder->GetComponent<Image>()->sprite = sprite; }
};

// Builds the entries of an indexed node in index order: prefix "private/daily-streak/", 7 and
// "bool" give "private/daily-streak/0:bool" up to "private/daily-streak/6:bool".
std::vector<std::string> Numbered(const std::string& prefix, int n, const std::string& kind) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(prefix + std::to_string(i) + ":" + kind);
    return out;
}
}  // namespace

// The cases run in order on one player, and the quest cases depend on it: the quest writer sends
// only what differs from the last state. Paying quest 2 gives one write, changing two counters
// gives two, and raising the event again gives none. The new day then resets those three values,
// and a reset to false or 0 is a change that must be written too.
TEST_F(Sync, EachWriterWritesItsKeysWithTheirKinds) {
    EventManager& hub = game.Hub();
    Show(dao.playerAvatar, "avatarAtlas/Avatar_05");
    Show(dao.playerBorder, "borderAtlas/Border_silver1");
    struct Case {
        const char* name;
        // Changes the game state where needed and raises the hub event that a writer listens to.
        std::function<void()> raise;
        // Compared as a sequence, so the order of the writes counts as well as their paths and
        // kinds.
        std::vector<std::string> writes;
    };
    // The catalogue writer sends all ten flags on each event, whether they changed or not. The
    // streak writer does the same with its seven days and adds the claim date last.
    std::vector<std::string> catalog = Numbered("private/card-unlocked/", 10, "bool");
    std::vector<std::string> streak = Numbered("private/daily-streak/", 7, "bool");
    streak.push_back("private/last-prize-claimed:text");
    const std::vector<Case> cases = {
        {"coins", [&] { dao.coins = 1234567.25; hub.CallAddCoins(); }, {"public/coins:float64"}},
        {"cards played", [&] { dao.cardsPlayed = 12; hub.CallUpdateCardsPlayed(); }, {"public/stats/cards-played:int32"}},
        {"jackpots", [&] { dao.jackpotsNumber = 2; hub.CallUpdateJackpotNumber(); }, {"public/stats/jackpots:int32"}},
        {"biggest win", [&] { dao.biggestWin = 4294967296.5; hub.CallUpdateBiggestWIn(); }, {"public/stats/biggest-win:float64"}},
        {"wins", [&] { dao.winsNumber = 5; hub.CallUpdatetWIn(); }, {"public/stats/wins:int32"}},
        {"experience", [&] { dao.xp = 150.5; hub.CallAddExp(); }, {"private/experience:float64"}},
        {"gems", [&] { dao.gems = 42; hub.CallAddGems(); }, {"public/gems:float64"}},
        {"avatar", [&] { hub.CallUpdateAvatar(); }, {"public/avatar-border:text", "public/avatar-image:text"}},
        {"profile", [&] {
             // One event covers five fields that are split over both records: the name and country
             // are public, while age, gender and location are private. Age is text, the country id
             // a 32-bit integer.
             dao.playerName = "Marina";
             dao.playerAge = "34";
             dao.playerGender = "F";
             dao.playerLocation = "Recife";
             dao.playerCountryId = 31;
             hub.CallUpdateProfile();
         }, {"public/name:text", "private/age:text", "private/gender:text", "private/location:text", "public/country-id:int32"}},
        {"level", [&] { dao.level = 7; hub.CallLevelUp(); }, {"public/level:int32"}},
        {"catalog", [&] { hub.CallUpdateCatalog(); }, catalog},
        {"first login", [&] { dao.firstLogin = *Date::FromParts(2024, 3, 1, 9, 0, 1); hub.CallUpdateFirstLogin(); }, {"private/first-time-login:text"}},
        {"last login", [&] { dao.lastLogin = *Date::FromParts(2024, 3, 2, 10, 11, 12); hub.CallUpdateLastLogin(); }, {"private/last-time-login:text"}},
        {"streak", [&] {
             // Three completed days out of seven. The unfinished days are written as false, not
             // left out.
             dao.daysComplete = {true, true, true, false, false, false, false};
             dao.lastPrizeClaimed = *Date::FromParts(2024, 3, 2, 10, 11, 13);
             hub.CallUpdateDailyStreak();
         }, streak},
        {"terms", [&] { dao.acceptedTerms = true; hub.CallUpdateTerms(); }, {"private/termsaccepted:bool"}},
        {"trophy", [&] { dao.currentTrophies = 9; hub.CallGetTrophy(); }, {"private/trophies:int32"}},
        {"language", [&] { dao.language = "pt_br"; hub.CallLanguageSelected(); }, {"private/language:text"}},
        {"sessions", [&] { hub.CallUpdateSessions(); }, {"private/analytics/sessions:int32"}},
        {"free spin", [&] { dao.lastSpin = *Date::FromParts(2024, 3, 2, 10, 15, 0); hub.CallFreeSpin(); }, {"private/last-spin-date:text"}},
        {"quest paid", [&] { dao.dailyQuestsPaid[2] = true; hub.CallUpdateQuests(); }, {"private/daily-quests/2:bool"}},
        {"quest progress", [&] { dao.dailyCardsPlayed = 4; dao.dailyCoinsWon = 2500.5; hub.CallUpdateQuests(); },
         {"private/daily-counters/cards-played:int32", "private/daily-counters/coins-won:float64"}},
        {"nothing changed", [&] { hub.CallUpdateQuests(); }, {}},
        {"a new day", [&] { dao.dailyQuestsPaid = {}; dao.dailyCardsPlayed = 0; dao.dailyCoinsWon = 0; hub.CallUpdateQuests(); },
         {"private/daily-quests/2:bool", "private/daily-counters/cards-played:int32", "private/daily-counters/coins-won:float64"}},
    };
    // Each case empties the log through Writes, so a failing case does not spill its writes into
    // the next one, and c.name tells which one failed.
    for (const Case& c : cases) {
        c.raise();
        EXPECT_EQ(Writes(), c.writes) << c.name;
    }

    // And what the database holds afterwards.
    const json pub = Stored("user-public/" + uid);
    const json priv = Stored("user-private/" + uid);
    EXPECT_EQ(pub["coins"], 1234567.25);
    // This is 2 to the power of 32 plus a half. It fits neither a 32-bit integer nor, exactly, a
    // 32-bit float, so it comes back unchanged only if it was kept as a double all the way.
    EXPECT_EQ(pub["stats"]["biggest-win"], 4294967296.5);
    EXPECT_EQ(pub["stats"]["cards-played"], 12);
    EXPECT_EQ(pub["stats"]["jackpots"], 2);
    EXPECT_EQ(pub["stats"]["wins"], 5);
    EXPECT_EQ(pub["gems"], 42);
    EXPECT_EQ(pub["avatar-image"], "Avatar_05");
    EXPECT_EQ(pub["avatar-border"], "Border_silver1");
    EXPECT_EQ(pub["name"], "Marina");
    EXPECT_EQ(pub["country-id"], 31);
    EXPECT_EQ(pub["level"], 7);
    EXPECT_EQ(priv["experience"], 150.5);
    EXPECT_EQ(priv["age"], "34");
    EXPECT_EQ(priv["gender"], "F");
    EXPECT_EQ(priv["location"], "Recife");
    // Dates are stored as text with the day first: 1 March 2024 becomes 01/03/2024.
    EXPECT_EQ(priv["first-time-login"], "01/03/2024 09:00:01");
    EXPECT_EQ(priv["last-time-login"], "02/03/2024 10:11:12");
    EXPECT_EQ(priv["last-prize-claimed"], "02/03/2024 10:11:13");
    // The streak reads back as an object with the day indexes as text keys, not as an array.
    EXPECT_EQ(priv["daily-streak"], json({{"0", true}, {"1", true}, {"2", true}, {"3", false}, {"4", false}, {"5", false}, {"6", false}}));
    EXPECT_EQ(priv["termsaccepted"], true);
    EXPECT_EQ(priv["trophies"], 9);
    EXPECT_EQ(priv["language"], "pt_br");
    // The sessions case raises its event without setting a count, so this 1 does not come from a
    // value assigned in the test.
    EXPECT_EQ(priv["analytics"]["sessions"], 1);
    EXPECT_EQ(priv["last-spin-date"], "02/03/2024 10:15:00");
    EXPECT_EQ(pub["user-id"], manager->tokenId) << "the code stays as created";
}

// Follows a purchase through both of its effects. The price is read from the card itself, so the
// test holds for whatever price the configuration gives.
TEST_F(Sync, BuyingAGameWithGemsWritesTheGemsAndEveryCatalogEntry) {
    dao.gems = 100;
    game.Hub().CallAddGems();
    // Discards the write that put the starting balance of 100 into the database.
    Writes();
    // What the game unlock does: gems first, then the catalogue.
    dao.cards[3].unlocked = true;
    // A negative amount spends gems. AddGems raises the gems event itself, which is why no
    // CallAddGems follows here and yet a gems write is expected first.
    GameFunctions::AddGems(-dao.cards[3].gemsToUnlock);
    game.Hub().CallUpdateCatalog();
    std::vector<std::string> expected{"public/gems:float64"};
    for (const std::string& w : Numbered("private/card-unlocked/", 10, "bool")) expected.push_back(w);
    EXPECT_EQ(Writes(), expected);
    EXPECT_EQ(Stored("user-public/" + uid + "/gems"), 100 - dao.cards[3].gemsToUnlock);
    const json unlocked = Stored("user-private/" + uid + "/card-unlocked");
    // Entry 3 is the game just bought. Entry 0 was open before the purchase, and the other eight
    // must still be written as false.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(unlocked[std::to_string(i)], i == 0 || i == 3) << i;
}

// The name drops the atlas before the slash and everything from the parenthesis on, including a
// space in front of it: "avatarAtlas/Avatar_05 (1)" gives "Avatar_05". If nothing is left, as with
// "avatarAtlas/(Clone)", there is no name at all rather than an empty one.
TEST_F(Sync, PictureNamesAreCutBeforeTheirParenthesisedSuffix) {
    struct Case {
        const char* sprite;
        std::optional<std::string> name;
    };
    // A scene of its own keeps these trial pictures away from the avatar and border that the
    // writers read.
    Scene pictures;
    Object* holder = pictures.CreateObject("Picture");
    holder->AddComponent<Image>();
    for (const Case& c : {Case{"avatarAtlas/Avatar_05(Clone)", "Avatar_05"}, Case{"avatarAtlas/Avatar_05", "Avatar_05"},
                          Case{"avatarAtlas/Avatar_05 (1)", "Avatar_05"}, Case{"Avatar_07", "Avatar_07"},
                          Case{"", std::nullopt}, Case{"avatarAtlas/(Clone)", std::nullopt}}) {
        Show(holder, c.sprite);
        EXPECT_EQ(PlayerPictures::PictureName(holder), c.name) << c.sprite;
    }
    // A missing holder is allowed and gives no name.
    EXPECT_EQ(PlayerPictures::PictureName(nullptr), std::nullopt);

    // The same cut must also happen on the way to the database, so here it is checked through the
    // avatar event.
    Show(dao.playerAvatar, "avatarAtlas/Avatar_05(Clone)");
    Show(dao.playerBorder, "borderAtlas/Border_gold2(Clone)");
    game.Hub().CallUpdateAvatar();
    EXPECT_EQ(Stored("user-public/" + uid + "/avatar-image"), "Avatar_05");
    EXPECT_EQ(Stored("user-public/" + uid + "/avatar-border"), "Border_gold2");

    // An image that shows no picture (an unknown name was loaded) keeps the record's name.
    Show(dao.playerAvatar, "");
    // Discards the two writes of the previous avatar event, so the next check sees only the event
    // raised after the picture was emptied.
    Writes();
    game.Hub().CallUpdateAvatar();
    // The two pictures are handled separately: the missing avatar name skips its own write but
    // does not hold back the border.
    EXPECT_EQ(Writes(), std::vector<std::string>{"public/avatar-border:text"});
    EXPECT_EQ(Stored("user-public/" + uid + "/avatar-image"), "Avatar_05");
}

// The full write makes 57 separate writes, sorted by path with private before public. The list is
// compared whole, so a key added to the record needs an entry here at its sorted place.
TEST_F(Sync, TheFullWriteSetsEveryKeyExceptTheCodeInItsOrder) {
    Show(dao.playerAvatar, "avatarAtlas/Avatar_02(Clone)");
    Show(dao.playerBorder, "borderAtlas/Border_bronze2");
    // A value held as a 32-bit float is written with its own kind, float32, while coins and
    // experience go out as float64.
    dao.iapSpend = 4.99f;
    dao.expMultiplier = 1.1f;
    dao.lastIap = *Date::FromParts(2024, 1, 2, 3, 4, 5);
    // Far above the range of a 32-bit integer, so a narrowing conversion on the way would change
    // the stored amount.
    dao.coins = 2.5e12;
    manager->UpdateallData();
    std::vector<std::string> expected = {
        "private/age:text", "private/analytics/daily-sessions:int32", "private/analytics/gems-spend:int32",
        "private/analytics/iap-spend:float32", "private/analytics/iap-total:int32", "private/analytics/last-iap:text",
        "private/analytics/sessions:int32", "private/analytics/videos-watched:int32"};
    // The indexes have one digit each, so counting order and text order agree and the whole list
    // stays sorted.
    for (const std::string& w : Numbered("private/card-unlocked/", 10, "bool")) expected.push_back(w);
    for (const char* w : {"private/daily-counters/big-wins:int32", "private/daily-counters/cards-played:int32",
                          "private/daily-counters/coins-won:float64", "private/daily-counters/spins:int32",
                          "private/daily-counters/wins:int32"})
        expected.push_back(w);
    for (const std::string& w : Numbered("private/daily-quests/", 5, "bool")) expected.push_back(w);
    for (const std::string& w : Numbered("private/daily-streak/", 7, "bool")) expected.push_back(w);
    for (const char* w : {"private/exp-multiplier:float32", "private/experience:float64", "private/first-time-login:text",
                          "private/gender:text", "private/language:text", "private/last-prize-claimed:text",
                          "private/last-spin-date:text", "private/last-time-login:text", "private/location:text",
                          "private/termsaccepted:bool", "private/trophies:int32", "public/avatar-border:text",
                          "public/avatar-image:text", "public/coins:float64", "public/country-id:int32",
                          "public/gems:float64", "public/level:int32", "public/name:text",
                          "public/stats/biggest-win:float64", "public/stats/cards-played:int32",
                          "public/stats/jackpots:int32", "public/stats/wins:int32"})
        expected.push_back(w);
    EXPECT_EQ(Writes(), expected);
    const json priv = Stored("user-private/" + uid);
    // Widened directly to a double, 4.99f would be about 4.98999977 and would not equal 4.99.
    EXPECT_EQ(priv["analytics"]["iap-spend"], 4.99) << "a 32-bit float reads back as its shortest text";
    EXPECT_EQ(priv["exp-multiplier"], 1.1);
    EXPECT_EQ(priv["analytics"]["last-iap"], "02/01/2024 03:04:05");
    EXPECT_EQ(Stored("user-public/" + uid + "/coins"), 2.5e12);
    EXPECT_EQ(Stored("user-public/" + uid + "/avatar-image"), "Avatar_02");
}

// Guards the two subscription rules that SetUp relies on: no writer listens while the record is
// loading, and repeating the call adds no second listener.
TEST_F(Sync, WritersAreSubscribedOnceAndOnlyFromUpdateServerSetup) {
    // The loader raised the language event before the writers were there: the record keeps "default".
    EXPECT_EQ(Stored("user-private/" + uid + "/language"), "default");
    EXPECT_FALSE(dao.language.empty());
    // Loading replaced "default" with a real language in memory only. Had the language writer been
    // subscribed by then, the record would hold the new value too.
    EXPECT_NE(dao.language, "default");

    manager->UpdateServerSetup();  // a second call must not double every write
    dao.coins = 10;
    game.Hub().CallAddCoins();
    // With a doubled subscription the same entry would appear twice.
    EXPECT_EQ(Writes(), std::vector<std::string>{"public/coins:float64"});
}

// WriteCounter is given only the counter's name and takes the value from the current game state,
// so the state must be changed before the call.
TEST_F(Sync, TheCountersOfOtherFeaturesGoThroughTheRecordHelper) {
    dao.gemsSpend = 15;
    dao.iapSpend = 9.99f;
    dao.iapTotal = 2;
    dao.lastIap = *Date::FromParts(2024, 6, 7, 8, 9, 10);
    dao.videosWatched = 4;
    using PlayerRecord::Counter;
    // One write per call, in the order of the calls: last-iap comes before iap-total here,
    // although the full write sends them the other way round.
    for (Counter c : {Counter::GemsSpend, Counter::IapSpend, Counter::LastIap, Counter::IapTotal, Counter::VideosWatched})
        EXPECT_TRUE(PlayerRecord::WriteCounter(c));
    EXPECT_EQ(Writes(), (std::vector<std::string>{"private/analytics/gems-spend:int32", "private/analytics/iap-spend:float32",
                                                  "private/analytics/last-iap:text", "private/analytics/iap-total:int32",
                                                  "private/analytics/videos-watched:int32"}));
    const json analytics = Stored("user-private/" + uid + "/analytics");
    EXPECT_EQ(analytics["gems-spend"], 15);
    // As in the full write, 9.99f must read back as 9.99 and not as its widened value of about
    // 9.98999977.
    EXPECT_EQ(analytics["iap-spend"], 9.99);
    EXPECT_EQ(analytics["iap-total"], 2);
    EXPECT_EQ(analytics["last-iap"], "07/06/2024 08:09:10");
    EXPECT_EQ(analytics["videos-watched"], 4);
}
