// Account deletion: the three removals, then the authentication account.
#include "game/cloud/DestroyUser.h"

#include <gtest/gtest.h>

#include "backend/store/TreeStore.h"
#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/PlayerRecord.h"
#include "game/core/GameFunctions.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "tests/game/cloud/CloudDoubles.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

using namespace clouddoubles;
using nlohmann::json;

namespace {
// The fixture signs one anonymous user, u-del, into an AuthManager that runs on the in-memory
// database and the scripted authentication service. Both doubles report to one log, so a test can
// check the order of operations across the two. The callback handed to the deletion counts in
// quits, which therefore tells whether the game would have been told to close.
struct Deletion : testing::Test {
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
    Scene scene{std::make_unique<ManualTimeSource>()};
    AuthManager* manager = nullptr;
    int quits = 0;

    Deletion() {
        // The main-thread queue is static and outlives a test, so callbacks left by an earlier one
        // are run off before this fixture builds anything.
        MainThread::Drain();
        manager = scene.CreateObject("Account")->AddComponent<AuthManager>();
        manager->Connect(db, auth, nullptr, nullptr);
        // DeleteUser now lands in the database's log as a Remove of "auth/u-del", in sequence with
        // the record removals.
        auth->opLog = &db->log;
        // The user is made current without raising OnStateChanged; the next line reports the
        // change to the manager directly, so it happens exactly once and at a known point.
        auth->SetCurrent(ScriptedAuth::Anonymous("u-del"), false);
        manager->AuthStateChanged();
        for (const char* root : {"user-public", "user-private"}) db->Put(std::string(root) + "/u-del", {{"coins", 1}});
        db->Put("user-ids/u-del", "123456789012");
        // A neighbour under the same root, there to show that the removal takes one user's entry
        // and not the whole of user-ids.
        db->Put("user-ids/u-other", "000000000007");
    }
    // This body runs before the members are destroyed, so a queued callback that captured this
    // still finds quits and the scene alive.
    ~Deletion() override { MainThread::Drain(); }

    void ResetScene() {  // what the start-up controller's ResetScene does
        // The records go first, while the user is still signed in; the account follows.
        manager->DeleteDataFromDataBase();
        DestroyUser::DeleteFromDataBase(manager->user, [this] { ++quits; });
        // With onWorker false the scripted answer is only posted to the main-thread queue, so the
        // tests look at the outcome after this step.
        scene.Step(0.02);
    }
};
}  // namespace

TEST_F(Deletion, RemovesTheThreeEntriesThenDeletesTheAccountAndCallsBack) {
    LogCapture log;
    ResetScene();
    std::vector<std::string> ops;
    // Anything other than a Remove is labelled "write", so a stray set or create during the
    // deletion breaks the exact comparison below.
    for (const Write& w : db->log.All()) ops.push_back((w.op == Write::Remove ? "remove " : "write ") + w.path);
    EXPECT_EQ(ops, (std::vector<std::string>{"remove user-public/u-del", "remove user-private/u-del",
                                             "remove user-ids/u-del", "remove auth/u-del"}));
    EXPECT_TRUE(db->At("user-public/u-del").is_null());
    EXPECT_TRUE(db->At("user-private/u-del").is_null());
    EXPECT_TRUE(db->At("user-ids/u-del").is_null());
    EXPECT_EQ(db->At("user-ids/u-other"), "000000000007");
    EXPECT_EQ(quits, 1);
    EXPECT_TRUE(log.Contains("User deleted successfully."));
}

TEST_F(Deletion, ACancelledOrFailedDeletionKeepsTheGameRunning) {
    struct Case {
        AuthResult answer;
        const char* words;
    };
    // Both cases run on the same fixture, so the second also needs manager->user to survive the
    // first refusal: without a user no deletion is attempted and its words would not be logged.
    for (const Case& c : {Case{ScriptedAuth::Cancelled(), "deleting the account was cancelled"},
                          Case{ScriptedAuth::Faulted("unavailable"), "deleting the account failed: unavailable"}}) {
        // The answer is copied into the lambda because deleteAnswer belongs to the fixture's
        // service and outlives the loop's case.
        auth->deleteAnswer = [answer = c.answer](const CloudUser&) { return answer; };
        LogCapture log;
        ResetScene();
        EXPECT_EQ(quits, 0);
        EXPECT_TRUE(log.Contains(c.words));
        EXPECT_FALSE(log.Contains("User deleted successfully."));
    }
}

TEST_F(Deletion, AfterAFailedDeletionPlayWritesNothingForTheOldUser) {
    ScopedGameState game;
    manager->UpdateServerSetup();
    auth->deleteAnswer = [](const CloudUser&) { return ScriptedAuth::Faulted("unavailable: offline"); };
    ResetScene();
    ASSERT_EQ(quits, 0);
    // Drops the removals made by ResetScene, so that whatever the log holds afterwards was written
    // by the play below.
    db->log.Clear();
    // Play goes on: a bet, a prize, a level, the full write.
    GameFunctions::AddCoins(-500);
    GameFunctions::AddGems(3);
    game.State().level = 2;
    game.Hub().CallLevelUp();
    manager->UpdateallData();
    PlayerRecord::WriteCounter(PlayerRecord::Counter::VideosWatched);
    // The streamed front() is evaluated only when the expectation fails, which is when the log has
    // at least one entry; on an empty log it would be undefined.
    EXPECT_TRUE(db->log.All().empty()) << db->log.Paths().front();
    EXPECT_TRUE(db->At("user-public/u-del").is_null());
    EXPECT_TRUE(db->At("user-private/u-del").is_null());
}

TEST_F(Deletion, WithNoUserNothingIsDeleted) {
    DestroyUser::DeleteFromDataBase(std::nullopt, [this] { ++quits; });
    scene.Step(0.02);
    // The service is never asked, and the callback stays silent too: having nobody to delete does
    // not count as a finished deletion.
    EXPECT_EQ(auth->deleteCalls, 0);
    EXPECT_EQ(quits, 0);
}

TEST(DeletionOnTheEmbeddedCloud, TheRecordsGoWhileTheTokenStillOpensThem) {
    MainThread::Drain();
    TempFolder data;
    std::string error;
    std::shared_ptr<EmbeddedCloud> cloud =
        EmbeddedCloud::Open(data.Path(), std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud", error);
    ASSERT_TRUE(cloud) << error;
    std::optional<AuthResult> signedIn;
    cloud->SignInAnonymously([&](const AuthResult& r) { signedIn = r; });
    ASSERT_TRUE(WaitUntil([&] { return signedIn.has_value(); }, 30));
    ASSERT_TRUE(signedIn->IsCompleted()) << signedIn->Error().message;
    const std::string uid = (**signedIn)->userId;
    cloud->GetReference("user-public/" + uid + "/coins").SetValueAsync(5.0);
    cloud->GetReference("user-ids/" + uid).SetValueAsync("123456789012");

    Scene scene{std::make_unique<ManualTimeSource>()};
    auto* manager = scene.CreateObject("Account")->AddComponent<AuthManager>();
    // One object serves as both database and authentication service, so deleting the account also
    // ends the access under which the records are removed.
    manager->Connect(cloud, cloud, nullptr, nullptr);
    manager->AuthStateChanged();
    bool quit = false;
    manager->DeleteDataFromDataBase();
    DestroyUser::DeleteFromDataBase(manager->user, [&] { quit = true; });
    ASSERT_TRUE(WaitUntil([&] { return quit; }, 30));
    EXPECT_FALSE(cloud->CurrentUser());
    cloud.reset();  // applies what is still queued

    // Read past the rules: the records are gone, and the account with them.
    auto store = backend::OpenTreeStore("sqlite:" + data / "cloud.db");
    ASSERT_TRUE(store);
    for (const std::string& path : {"user-public/" + uid, "user-private/" + uid, "user-ids/" + uid,
                                    "_accounts/users/" + uid}) {
        auto node = (*store)->Read(path);
        // A failed read and an absent node are different results: the first stops the test here,
        // the second reads as null and is what the next line wants.
        ASSERT_TRUE(node) << path;
        EXPECT_TRUE(node->is_null()) << path << " = " << node->dump();
    }
    (*store)->Close();
    MainThread::Drain();
}
