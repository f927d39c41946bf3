// Sign-in and identity with a scripted authentication service and an
// in-memory database: the start-up paths, the anonymous retries, the
// player code, the new player from the template and the upgrade in place.
#include "game/cloud/AuthManager.h"

#include <gtest/gtest.h>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/game/cloud/CloudDoubles.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

using namespace clouddoubles;
using nlohmann::json;

namespace {
// An empty snapshot result becomes a null json, and a const key lookup on null throws, so a test
// that indexes such an asset stops at that lookup.
json Asset(const std::string& name) {
    auto snap = JsonSnapshot::FromFile(std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/" + name);
    return snap ? json::parse(*snap->GetRawJsonValue()) : json();
}

// Wants text, not a number: "004200000042" passes because its leading zeros count towards the 12
// characters, while the same digits stored as an integer would fail the first test.
bool IsPlayerCode(const json& value) {
    if (!value.is_string() || value.get<std::string>().size() != 12) return false;
    for (char c : value.get<std::string>())
        if (c < '0' || c > '9') return false;
    return true;
}

// The doubles are declared before the scene and so are destroyed after it. The two raw pointers
// refer to components on an object made by the scene, so they must not be used once the scene is
// gone.
struct SignIn : testing::Test {
    ScopedGameState game;
    RecordingLogin login;
    std::shared_ptr<MemoryDatabase> db = std::make_shared<MemoryDatabase>();
    std::shared_ptr<ScriptedAuth> auth = std::make_shared<ScriptedAuth>();
    std::shared_ptr<ScriptedGameServices> services = std::make_shared<ScriptedGameServices>();
    Scene scene{std::make_unique<ManualTimeSource>()};
    AuthManager* manager = nullptr;
    GameSetup* setup = nullptr;
    const json config = Asset("game-variables.json");
    const json newUser = Asset("new-user-setup.json");

    SignIn() {
        // The main-thread queue and the sign-in helpers are shared by the whole process, so work
        // or counts left by an earlier test are cleared before the manager is built.
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
        Object* account = scene.CreateObject("Account");
        setup = account->AddComponent<GameSetup>();
        manager = account->AddComponent<AuthManager>();
        manager->Connect(db, auth, services, &login);
        db->Put("game-variables", config);
        db->Put("new-user-setup", newUser);
    }
    ~SignIn() override {
        // Workers are joined first because their answers touch this fixture and may post more
        // work. The drain then runs that work while the doubles and the scene still exist, and the
        // resets come last so nothing dirties the shared state again.
        auth->JoinWorkers();
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
    }

    void Run(double seconds) { scene.Advance(seconds); }
    // For answers that arrive from another thread: frames of no time until cond holds (bounded).
    bool Until(const std::function<bool()>& cond) {
        return WaitUntil([&] {
            scene.Step(0);
            return cond();
        }, 20);
    }
    // A returning player: signed in, with a code and both halves of the record.
    void Returning(const CloudUser& user, const std::string& code, json pub, json priv) {
        // The user is put in place without raising the state-changed event, so the manager has to
        // find it by itself when the start-up runs.
        auth->SetCurrent(user, false);
        db->Put("user-ids/" + user.userId, code);
        db->Put("user-public/" + user.userId, std::move(pub));
        db->Put("user-private/" + user.userId, std::move(priv));
    }
    // The loaders the start-up runs when the record is read.
    void LoadOnSetGameSetup() {
        login.onSetGameSetup = [this] {
            // SetupUser runs only if SetupGame reported no error. A failing ASSERT here leaves
            // just this lambda, so the test body still goes on to its own checks.
            auto error = setup->SetupGame();
            if (!error) error = setup->SetupUser();
            ASSERT_FALSE(error) << error->ToString();
        };
    }
};
}  // namespace

TEST_F(SignIn, AReturningAnonymousPlayerGoesStraightToTheCodeStep) {
    Returning(ScriptedAuth::Anonymous("u-returning"), "004200000042", newUser["user-public"], newUser["user-private"]);
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(login.initializedPurchasing, 1);
    EXPECT_EQ(manager->tokenId, "004200000042");
    EXPECT_EQ(auth->anonymousCalls, 0);
    EXPECT_EQ(auth->credentialCalls, 0);
    EXPECT_EQ(services->authenticateCalls, 0);
    // Put bypasses the log, so the record stored by Returning does not count and any entry here
    // would come from the start-up itself.
    EXPECT_TRUE(db->log.All().empty()) << "nothing is written for a known player";
    EXPECT_EQ(manager->GetUserId(), "u-returning");
}

TEST_F(SignIn, ElevenFailedAttemptsShowTheMessageOnceAndNeverTryATwelfth) {
    // Even turns fail with "offline" and odd ones are cancelled, giving six faults and five
    // cancellations, so both kinds must count towards the same limit. The success queued behind
    // them would be used by a twelfth attempt and show up as a finished start-up.
    for (int i = 0; i < 11; ++i)
        auth->anonymousAnswers.push_back(i % 2 ? ScriptedAuth::Cancelled() : ScriptedAuth::Faulted("offline"));
    auth->anonymousAnswers.push_back(ScriptedAuth::Completed(ScriptedAuth::Anonymous("never")));
    LogCapture log;
    manager->InitializeCloudAccount();
    Run(0.5);
    EXPECT_EQ(auth->anonymousCalls, 1);
    // The clock now stands at 0.95 s, just short of the one-second pause. The next 0.1 s takes it
    // to 1.05 s, and the second attempt falls in between.
    Run(0.45);
    EXPECT_EQ(auth->anonymousCalls, 1) << "retries are 1 second apart";
    Run(0.1);
    EXPECT_EQ(auth->anonymousCalls, 2);
    // Attempts start at about 0, 1, 2 and so on up to 10 s, so by 11.05 s all eleven have been
    // made and the last has failed.
    Run(10);
    EXPECT_EQ(auth->anonymousCalls, 11);
    EXPECT_EQ(login.debugTexts, std::vector<std::string>{AuthManager::FAILED_TEXT});
    Run(30);
    EXPECT_EQ(auth->anonymousCalls, 11);
    EXPECT_EQ(login.debugTexts.size(), 1u);
    EXPECT_EQ(login.initializedPurchasing, 0);
    EXPECT_TRUE(log.Contains("anonymous sign-in was cancelled"));
    EXPECT_TRUE(log.Contains("anonymous sign-in failed: offline"));
}

TEST_F(SignIn, AnAttemptThatSucceedsAfterFailuresCreatesTheCode) {
    auth->anonymousAnswers = {ScriptedAuth::Faulted("offline"), ScriptedAuth::Faulted("offline"),
                              ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-new"))};
    manager->InitializeCloudAccount();
    // Failures at about 0 and 1 s put the successful third attempt near 2 s, inside this window.
    Run(2.5);
    EXPECT_EQ(auth->anonymousCalls, 3);
    // Three calls but a count of 2: the attempt that succeeds does not add to it.
    EXPECT_EQ(Anonymous::count, 2);
    EXPECT_EQ(login.initializedPurchasing, 1);
    EXPECT_TRUE(IsPlayerCode(db->At("user-ids/u-new"))) << db->At("user-ids/u-new");
    EXPECT_EQ(db->At("user-ids/u-new"), manager->tokenId);
    EXPECT_TRUE(login.debugTexts.empty());
}

TEST_F(SignIn, ACodeThatIsTakenIsRedrawnAndAnEmptyIndexKeepsTheFirstDraw) {
    // A second generator with the seed later given to the manager predicts its draws, so the test
    // can name the exact codes without fixing the digits.
    Random probe(77);
    const std::string first = AuthManager::DrawCode(probe);
    const std::string second = AuthManager::DrawCode(probe);
    // If both draws were equal, the checks below could not tell a redraw from a kept code.
    ASSERT_NE(first, second);

    // Empty index: the first draw stays.
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-a"))};
    // Seeding comes right before the start-up so that the manager's next draw is the first of the
    // sequence.
    manager->codeRandom.Seed(77);
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(db->At("user-ids/u-a"), first);

    // The first draw belongs to a stored player now: it is discarded.
    auth->SetCurrent(std::nullopt, false);
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-b"))};
    // The same seed makes the manager draw the code u-a already holds. Its claim is refused, and
    // the next draw, equal to second, is the one stored.
    manager->codeRandom.Seed(77);
    // Set back to zero so that the final count of 1 belongs to u-b's start-up alone.
    login.initializedPurchasing = 0;
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(db->At("user-ids/u-b"), second);
    EXPECT_EQ(db->At("user-ids/u-a"), first);
    EXPECT_EQ(login.initializedPurchasing, 1);
}

TEST_F(SignIn, TwoDevicesSigningUpAtOnceWithTheSameDrawGetDifferentCodes) {
    Random probe(77);
    const std::string first = AuthManager::DrawCode(probe);
    const std::string second = AuthManager::DrawCode(probe);
    // The other device draws the same code and claims it just before this
    // one does: between this device's draw and its claim.
    db->beforeCreate = [&](const std::string& path) {
        // The hook runs inside Create just before the check for an existing value. It acts on the
        // contested code and only while that is free, so the claim for the second draw passes
        // untouched.
        if (path != "user-codes/" + first || !db->At(path).is_null()) return;
        // Put is used rather than Create, so the hook does not call itself and the rival's claim
        // stays out of the write log.
        db->Put(path, "u-other");
        db->Put("user-ids/u-other", first);
    };
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-new"))};
    manager->codeRandom.Seed(77);
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(manager->tokenId, second);
    EXPECT_EQ(db->At("user-ids/u-new"), second);
    EXPECT_EQ(db->At("user-codes/" + second), "u-new");
    EXPECT_EQ(db->At("user-codes/" + first), "u-other") << "the other device keeps its code";
    EXPECT_EQ(login.initializedPurchasing, 1);
    // Uniqueness rests on the answer to Create and not on a search, so the only read is for the
    // player's own code.
    EXPECT_EQ(db->reads, std::vector<std::string>{"user-ids/u-new"}) << "no read of the whole index";
}

TEST_F(SignIn, ANewPlayerIsCreatedFromTheTemplateWithAnswersFromAnotherThread) {
    // Sign-in answers and the state-changed event now come from a separate thread, while the
    // database still answers through the main-thread queue.
    auth->onWorker = true;
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-fresh"))};
    LoadOnSetGameSetup();
    manager->InitializeCloudAccount();
    // The code step has to finish before the record is loaded, because the new public record takes
    // its user-id from tokenId.
    ASSERT_TRUE(Until([&] { return login.initializedPurchasing == 1; }));
    manager->GameSetupRealTime();
    ASSERT_TRUE(Until([&] { return login.setGameSetup == 1; }));

    // The public half is the template with the player code added; the private half is the template
    // unchanged.
    json expectedPublic = newUser["user-public"];
    expectedPublic["user-id"] = manager->tokenId;
    EXPECT_EQ(db->At("user-public/u-fresh"), expectedPublic);
    EXPECT_EQ(db->At("user-private/u-fresh"), newUser["user-private"]);
    // The snapshots held by the setup component must match too, which shows that the loaders ran
    // on the newly created record and not on an empty one.
    EXPECT_EQ(json::parse(*setup->userPublic->GetRawJsonValue()), expectedPublic);
    EXPECT_EQ(json::parse(*setup->gameVariables->GetRawJsonValue()), config);
    EXPECT_EQ(game.State().coins, 150000);
    EXPECT_EQ(game.State().cards.size(), 10u);
}

TEST_F(SignIn, ExactlyOneHalfMissingRecreatesBothFromTheTemplate) {
    for (const char* present : {"user-public", "user-private"}) {
        SCOPED_TRACE(present);
        // Putting null erases the path, so each turn starts without the record the turn before
        // created.
        db->Put("user-public/u-half", nullptr);
        db->Put("user-private/u-half", nullptr);
        // The surviving half gets values that differ from the template. The later comparison with
        // the whole template shows that the 5 coins are replaced and not merged.
        db->Put(std::string(present) + "/u-half", {{"coins", 5}, {"age", "12"}});
        auth->SetCurrent(ScriptedAuth::Anonymous("u-half"), false);
        // The event was not raised above, so the handler is called directly to make the manager
        // take up this user at once.
        manager->AuthStateChanged();
        // The code step is skipped in this test, so the code that goes into the public record is
        // set by hand.
        manager->tokenId = "123412341234";
        login.setGameSetup = 0;
        db->reads.clear();
        manager->GameSetupRealTime();
        Run(0.1);
        json expectedPublic = newUser["user-public"];
        expectedPublic["user-id"] = "123412341234";
        EXPECT_EQ(db->At("user-public/u-half"), expectedPublic);
        EXPECT_EQ(db->At("user-private/u-half"), newUser["user-private"]);
        EXPECT_EQ(login.setGameSetup, 1);
        // The template is read once and serves both halves.
        EXPECT_EQ(std::count(db->reads.begin(), db->reads.end(), "new-user-setup"), 1);
    }
    // Both halves there: no template.
    login.setGameSetup = 0;
    // The last turn of the loop left a complete record for u-half, so this load should find both
    // halves and leave them alone.
    db->reads.clear();
    manager->GameSetupRealTime();
    Run(0.1);
    EXPECT_EQ(login.setGameSetup, 1);
    EXPECT_EQ(std::count(db->reads.begin(), db->reads.end(), "new-user-setup"), 0);
}

TEST_F(SignIn, FailedReadsAreTriedAgainWithAGrowingPauseUntilTheyAnswer) {
    auth->SetCurrent(ScriptedAuth::Anonymous("u-r"), false);
    manager->AuthStateChanged();
    struct Case {
        const char* path;
        const char* words;
    };
    // The three cases break the load at different points: the game variables, the player's record
    // and then the template, which is needed only because u-r has no record yet.
    for (const Case& c : {Case{"game-variables", "look at the database's access rules"},
                          Case{"user-public/u-r", "error: True"}, Case{"new-user-setup", "error: True"}}) {
        SCOPED_TRACE(c.path);
        // Faults match the full path, so the other reads in the sequence keep answering.
        db->faultedReads = {c.path};
        db->reads.clear();
        login.setGameSetup = 0;
        LogCapture log;
        manager->GameSetupRealTime();
        Run(0.1);
        EXPECT_EQ(login.setGameSetup, 0);
        EXPECT_TRUE(log.Contains(c.words));
        EXPECT_TRUE(db->At("user-public/u-r").is_null()) << "nothing created";
        // Pauses of 0.5, 1, 2, 4 s: five tries in the first 7.5 s, then fewer.
        Run(7.5);
        // The tries fall at about 0, 0.5, 1.5, 3.5 and 7.5 s, each pause twice the one before. The
        // clock is at 7.6 s, so the fifth has just been made.
        EXPECT_EQ(std::count(db->reads.begin(), db->reads.end(), c.path), 5);
        EXPECT_EQ(login.setGameSetup, 0);
        db->faultedReads.clear();
        // No pause is longer than this, so whatever wait is under way ends within it and the read
        // is tried again.
        Run(AuthManager::LONGEST_RETRY);
        EXPECT_EQ(login.setGameSetup, 1) << "the sequence goes on once the read answers";
        // The recovered load has created a player. Both halves are removed so the next case starts
        // without a record and again needs the template.
        db->Put("user-public/u-r", nullptr);
        db->Put("user-private/u-r", nullptr);
    }
    // The code's claim refused: no code is stored.
    db->createsFault = true;
    // With no current user the start-up signs in anonymously, which leads to the claim that is
    // about to fail.
    auth->SetCurrent(std::nullopt, false);
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-s"))};
    LogCapture log;
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_TRUE(log.Contains("could not be claimed under \"user-codes\""));
    // The code is stored under user-ids only after its claim in user-codes succeeds, so a refused
    // claim leaves no code that another player could also hold.
    EXPECT_TRUE(db->At("user-ids/u-s").is_null());
    EXPECT_EQ(login.initializedPurchasing, 0);
    db->createsFault = false;
    Run(AuthManager::LONGEST_RETRY);
    // The single scripted sign-in is already used up, so the code comes from trying the claim
    // again for u-s, the account already signed in.
    EXPECT_EQ(login.initializedPurchasing, 1);
    EXPECT_TRUE(IsPlayerCode(db->At("user-ids/u-s")));
}

TEST_F(SignIn, AtStartUpTheGameServicesAccountSignsInOrFallsBackToTheSignedInUser) {
    Returning(ScriptedAuth::Linked("u-gs", "ana"), "555566667777", newUser["user-public"], newUser["user-private"]);
    // Authentication fails: the signed-in user still starts.
    services->authenticates = false;
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(services->authenticateCalls, 1);
    EXPECT_EQ(auth->credentialCalls, 0);
    // The linked user still gets through the code step, but the flag stays false because it stands
    // for the game-services session and not for the cloud account.
    EXPECT_FALSE(manager->googlesignin);
    EXPECT_EQ(login.initializedPurchasing, 1);
    EXPECT_EQ(manager->tokenId, "555566667777");

    // Authentication succeeds: the credential signs in to the same account, then the code step.
    services->authenticates = true;
    auth->credentialAnswer = [](const Credential&) { return ScriptedAuth::Completed(ScriptedAuth::Linked("u-gs", "ana")); };
    // The counter is cleared before the second start-up on the same manager; the call counts of
    // the doubles keep adding up across both.
    login.initializedPurchasing = 0;
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_EQ(services->config.requestServerAuthCode, true);
    EXPECT_EQ(services->config.forceRefresh, false);
    // One activation for each start-up, although only the second reached the credential step.
    EXPECT_EQ(services->activateCalls, 2);
    EXPECT_EQ(auth->credentialCalls, 1);
    // The number 1 shows that the failed authentication asked for no code, as the double counts up
    // with each code it issues.
    EXPECT_EQ(auth->credentialSecrets, std::vector<std::string>{"code-ana-1"});
    EXPECT_EQ(auth->linkCalls, 0) << "during start-up nothing is linked";
    EXPECT_TRUE(manager->googlesignin);
    EXPECT_EQ(login.initializedPurchasing, 1);
    EXPECT_TRUE(GoogleSignIn::authCode.empty()) << "the code is not kept once used";
}

TEST_F(SignIn, ACredentialSignInThatFailsAtStartUpWithNoUserSignsInAnonymously) {
    // A linked session that the service dropped while the credential was refused.
    Returning(ScriptedAuth::Linked("u-gone", "bia"), "111111111111", newUser["user-public"], newUser["user-private"]);
    auth->credentialAnswer = [this](const Credential&) {
        // This runs inside the sign-in call, while the fault is delivered later through the queue.
        // By the time the manager hears of the failure there is no current user left to fall back
        // on.
        auth->SetCurrent(std::nullopt);
        return ScriptedAuth::Faulted("invalid-credential");
    };
    auth->anonymousAnswers = {ScriptedAuth::Completed(ScriptedAuth::Anonymous("u-anon"))};
    LogCapture log;
    manager->InitializeCloudAccount();
    Run(0.1);
    EXPECT_TRUE(log.Contains("invalid-credential"));
    EXPECT_EQ(auth->anonymousCalls, 1);
    // The new anonymous account gets a code of its own; the one stored for u-gone is not carried
    // over.
    EXPECT_TRUE(IsPlayerCode(db->At("user-ids/u-anon")));
    EXPECT_EQ(login.initializedPurchasing, 1);
}

// The starting point for the upgrade tests: the player is anonymous, so start-up never asked the
// game services and their call counts begin at zero.
struct Upgrade : SignIn {
    // A returning anonymous player past start-up, its record loaded and synced.
    void SetUp() override {
        json pub = newUser["user-public"];
        // 777 marks the record as it was at start-up, so later checks can tell it from the
        // template and from coins changed during play.
        pub["coins"] = 777;
        pub["user-id"] = "111122223333";
        Returning(ScriptedAuth::Anonymous("u-anon"), "111122223333", pub, newUser["user-private"]);
        // The loaders must be hooked up before GameSetupRealTime, or the game state would not be
        // filled when the record arrives.
        LoadOnSetGameSetup();
        manager->InitializeCloudAccount();
        Run(0.1);
        manager->GameSetupRealTime();
        Run(0.1);
        // A fatal failure in SetUp makes the framework skip the test body, so no upgrade test runs
        // on a record that was not loaded.
        ASSERT_EQ(login.setGameSetup, 1);
        manager->UpdateServerSetup();
        manager->starsession = false;
        auth->credentialAnswer = [](const Credential&) {
            return ScriptedAuth::Completed(ScriptedAuth::Linked("u-gs", "ana"));
        };
        // By default the identity belongs to another account already.
        auth->linkAnswer = [](const CloudUser&, const Credential&) {
            // The leading credential-already-in-use decides the path: this refusal makes the
            // manager sign in to the existing account, while other link errors leave the player
            // where they are.
            return ScriptedAuth::Faulted("credential-already-in-use: that game-services account belongs to another user");
        };
    }
    // Frames until the copy reached the new account; the game time then.
    double UntilCopied() {
        // Steps single frames, at most 60 or one second, and stops at the first one where the
        // record exists. The caller is then within a frame of the copy and can measure the 0.3 s
        // delay from there.
        for (int i = 0; i < 60 && db->At("user-public/u-gs").is_null(); ++i) scene.Step(1.0 / 60);
        return scene.GetClock().time;
    }
};

TEST_F(Upgrade, CopiesTheStartUpRecordThenWritesEverything0_3SecondsLaterUnderTheNewUser) {
    game.State().coins = 999;
    game.Hub().CallAddCoins();  // before the upgrade: written to the anonymous account
    EXPECT_EQ(db->At("user-public/u-anon/coins"), 999);

    manager->SignWithGoogle();
    UntilCopied();
    // One link attempt, refused as already in use, is followed by one sign-in with a credential.
    EXPECT_EQ(auth->credentialCalls, 1);
    EXPECT_EQ(auth->linkCalls, 1);
    EXPECT_TRUE(manager->googlesignin);
    EXPECT_EQ(manager->GetUserId(), "u-gs");
    // The start-up snapshots, as they were: 777 coins, not this run's 999.
    json expectedPublic = json::parse(*manager->snapshot_publicuser->GetRawJsonValue());
    expectedPublic["user-id"] = "111122223333";
    EXPECT_EQ(db->At("user-public/u-gs"), expectedPublic);
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 777);
    EXPECT_EQ(db->At("user-private/u-gs"), json::parse(*manager->snapshot_privateuser->GetRawJsonValue()));
    EXPECT_EQ(db->At("user-ids/u-gs"), "111122223333");

    // Cleared after the copy so that what is logged from here on belongs to the delayed write.
    db->log.Clear();
    Run(0.27);
    EXPECT_TRUE(db->log.All().empty()) << "the full write waits 0.3 seconds";
    // This brings the time since the copy from 0.27 to about 0.32 s, just past the delay. The
    // coins then change from the copied 777 to the 999 of the running game.
    Run(0.05);
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 999);
    // The copy went in before the log was cleared, so a separate write to this field shows that
    // the full write took place.
    EXPECT_FALSE(db->log.Under("user-private/u-gs/exp-multiplier").empty());
    EXPECT_TRUE(db->log.Under("user-public/u-anon").empty());
    EXPECT_TRUE(db->log.Under("user-public/u-gs/user-id").empty()) << "the full write leaves the code alone";
    // From now on the writers follow the new account.
    game.State().coins = 1001;
    game.Hub().CallAddCoins();
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 1001);
    EXPECT_EQ(db->At("user-public/u-anon/coins"), 999);
}

TEST_F(Upgrade, AnAccountWithProgressOfItsOwnIsLoadedNotOverwritten) {
    json theirs = newUser["user-public"];
    theirs["coins"] = 5555;
    theirs["level"] = 3;
    db->Put("user-public/u-gs", theirs);
    db->Put("user-private/u-gs", newUser["user-private"]);
    db->Put("user-ids/u-gs", "999988887777");

    manager->SignWithGoogle();
    // Longer than the 0.3 s delay, so a full write that was wrongly scheduled would have happened
    // by the checks below.
    Run(0.5);
    EXPECT_EQ(manager->GetUserId(), "u-gs");
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 5555);
    EXPECT_EQ(db->At("user-public/u-gs/level"), 3);
    EXPECT_EQ(game.State().coins, 5555);
    EXPECT_EQ(game.State().level, 3);
    // The player code changes with the account: the manager takes the one stored for u-gs in place
    // of the anonymous player's.
    EXPECT_EQ(manager->tokenId, "999988887777");
    EXPECT_TRUE(db->log.Under("user-private/u-gs/exp-multiplier").empty()) << "no full write over it";
    EXPECT_EQ(db->At("user-public/u-anon/coins"), 777) << "the anonymous record stays as it was";
}

TEST_F(Upgrade, AnUnreadableLinkedAccountIsNeverOverwrittenAndIsLoadedOnceItAnswers) {
    json theirs = newUser["user-public"];
    theirs["coins"] = 5555;
    db->Put("user-public/u-gs", theirs);
    db->Put("user-private/u-gs", newUser["user-private"]);
    // Only the public half fails to read. That must count as unknown and not as absent, since an
    // absent record would be filled with the copy.
    db->faultedReads = {"user-public/u-gs"};

    LogCapture log;
    manager->SignWithGoogle();
    Run(5);
    EXPECT_TRUE(log.Contains("record is unreadable"));
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 5555) << "not copied over";
    // Play meanwhile writes nothing over it either.
    game.State().coins = 12;
    // The writers are held back while the account's state is unknown; otherwise these 12 coins
    // would replace the stored 5555.
    game.Hub().CallAddCoins();
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 5555);
    EXPECT_TRUE(db->log.Under("user-public/u-gs").empty());

    db->faultedReads.clear();
    // The longest pause covers any wait already begun, and the extra second leaves time for the
    // remaining reads and the reload.
    Run(AuthManager::LONGEST_RETRY + 1);
    EXPECT_TRUE(log.Contains("has progress of its own"));
    EXPECT_EQ(game.State().coins, 5555);
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 5555);
    game.State().coins = 5600;
    game.Hub().CallAddCoins();
    EXPECT_EQ(db->At("user-public/u-gs/coins"), 5600) << "the writers follow the linked account again";
}

TEST_F(Upgrade, PressingSignInWhileSignedInDoesNothing) {
    manager->googlesignin = true;
    manager->SignWithGoogle();
    Run(0.5);
    EXPECT_EQ(services->authenticateCalls, 0);
    EXPECT_EQ(auth->credentialCalls, 0);
    EXPECT_EQ(manager->GetUserId(), "u-anon");

    // A second press while the first sign-in is still on its way starts nothing either.
    manager->googlesignin = false;
    manager->SignWithGoogle();
    // The first press is still waiting, as its answer is delivered through the queue and no frame
    // has run between the two calls. One authentication and one credential sign-in show that the
    // second press was dropped.
    manager->SignWithGoogle();
    Run(0.5);
    EXPECT_EQ(services->authenticateCalls, 1);
    EXPECT_EQ(auth->credentialCalls, 1);
}

TEST_F(Upgrade, AFailedGameServicesSignInLaterChangesNothing) {
    services->authenticates = false;
    manager->SignWithGoogle();
    Run(0.5);
    EXPECT_FALSE(manager->googlesignin);
    EXPECT_EQ(auth->credentialCalls, 0);
    EXPECT_EQ(auth->anonymousCalls, 0);
    EXPECT_EQ(manager->GetUserId(), "u-anon");

    // The second half fails one step later: authentication works and the link is refused as in
    // use, but the sign-in to that account fails. The player must still be on u-anon with nothing
    // copied.
    services->authenticates = true;
    auth->credentialAnswer = [](const Credential&) { return ScriptedAuth::Faulted("invalid-credential"); };
    manager->SignWithGoogle();
    Run(0.5);
    EXPECT_FALSE(manager->googlesignin);
    EXPECT_EQ(auth->linkCalls, 1);
    EXPECT_EQ(auth->credentialCalls, 1);
    EXPECT_EQ(manager->GetUserId(), "u-anon");
    EXPECT_TRUE(db->At("user-public/u-gs").is_null());
}

TEST_F(Upgrade, AnIdentityNeverSeenBeforeLinksTheAnonymousAccountInPlace) {
    std::string linkedSecret;
    auth->linkAnswer = [&](const CloudUser& user, const Credential& credential) {
        linkedSecret = credential.secret;
        // The answer keeps the same user id and only adds the linked identity, so the record
        // already lies under the right path.
        return ScriptedAuth::Completed(ScriptedAuth::Linked(user.userId, "ana"));
    };
    db->log.Clear();
    LogCapture log;
    manager->SignWithGoogle();
    // Well past the 0.3 s delay, so the empty log also rules out a late full write.
    Run(1);
    EXPECT_TRUE(manager->googlesignin);
    EXPECT_EQ(manager->GetUserId(), "u-anon");
    EXPECT_EQ(manager->user->displayName, "ana");
    EXPECT_FALSE(linkedSecret.empty());
    EXPECT_EQ(auth->credentialCalls, 0) << "no sign-in to a second account";
    EXPECT_TRUE(db->log.All().empty()) << "no copy and no full write: the record is already there";
    EXPECT_FALSE(log.Contains("progress copied"));
    EXPECT_EQ(game.State().coins, 777);
    // The writers go on writing to the same account.
    game.State().coins = 780;
    game.Hub().CallAddCoins();
    EXPECT_EQ(db->At("user-public/u-anon/coins"), 780);
}

TEST_F(Upgrade, ALinkThatFailsForAnyOtherReasonCopiesNothingAndCanBeTriedAgain) {
    auth->linkAnswer = [](const CloudUser&, const Credential&) {
        // This error does not say that the identity is taken, so signing in to another account
        // would be wrong and the manager has to stop here.
        return ScriptedAuth::Faulted("unavailable: cannot reach the cloud");
    };
    db->log.Clear();
    LogCapture log;
    manager->SignWithGoogle();
    Run(1);
    EXPECT_TRUE(log.Contains("linking the game-services account failed"));
    EXPECT_FALSE(manager->googlesignin);
    EXPECT_EQ(auth->credentialCalls, 0);
    EXPECT_EQ(manager->GetUserId(), "u-anon");
    EXPECT_TRUE(db->log.All().empty());

    auth->linkAnswer = [](const CloudUser& user, const Credential&) {
        return ScriptedAuth::Completed(ScriptedAuth::Linked(user.userId, "ana"));
    };
    // The failed link must clear the sign-in under way, or this press would be ignored like a
    // double press.
    manager->SignWithGoogle();
    Run(1);
    EXPECT_TRUE(manager->googlesignin);
    EXPECT_EQ(manager->GetUserId(), "u-anon");
}

TEST_F(Upgrade, SignOutWithGoogleSignsOutOfTheGameServicesOnly) {
    // The game-services session has not been opened yet, so the call must stop before it reaches
    // the service.
    manager->SignOutWithGoogle();
    EXPECT_EQ(services->signOutCalls, 0) << "not signed in there";
    manager->SignWithGoogle();
    Run(1);
    ASSERT_TRUE(manager->googlesignin);
    manager->SignOutWithGoogle();
    EXPECT_EQ(services->signOutCalls, 1);
    EXPECT_FALSE(manager->googlesignin);
    EXPECT_EQ(manager->GetUserId(), "u-gs") << "the cloud account stays signed in";
}

TEST_F(SignIn, TheStateChangedHandlerFollowsTheServiceOnTheMainThread) {
    Returning(ScriptedAuth::Anonymous("u-1"), "000000000001", newUser["user-public"], newUser["user-private"]);
    manager->InitializeCloudAccount();
    Run(0.1);
    ASSERT_EQ(manager->GetUserId(), "u-1");
    LogCapture log;
    // The event is raised on the worker, and the join makes sure that has happened before the next
    // check. The user is still u-1 there because the manager leaves the change to the main
    // thread's queue.
    std::thread worker([&] { auth->SetCurrent(std::nullopt); });  // raised on the service's thread
    worker.join();
    EXPECT_EQ(manager->GetUserId(), "u-1") << "not before the main thread runs it";
    Run(0.02);
    EXPECT_FALSE(manager->user);
    EXPECT_TRUE(log.Contains("Signed out u-1"));
}
