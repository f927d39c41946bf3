// The player's cloud account end to end on a real scratch-cloud (loopback):
// a new anonymous player is created from the template, plays a change of
// coins, restarts and finds them; upgrades to a sandbox game-services
// account in place (same user, same record); and a second device signing in
// with the same account name gets the same progress, also after its own
// restart.
#include <gtest/gtest.h>
#include <signal.h>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/AuthManager.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/cloud/LoginSteps.h"
#include "game/core/GameFunctions.h"
#include "game/core/GameSetup.h"
#include "platform/cloud/Cloud.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/RemoteCloud.h"
#include "platform/gameservices/SandboxGameServices.h"
#include "tests/support/CloudProcess.h"
#include "tests/support/GameState.h"
#include "tests/support/Wait.h"

using nlohmann::json;

namespace {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";
constexpr double TIMEOUT = 60;  // a sanitized build on a busy machine

// The start-up chain as far as the account goes: the record's loaders, the
// sync and the session count, as the start-up controller runs them.
struct StartUp final : LoginSteps {
    GameSetup* setup = nullptr;
    AuthManager* account = nullptr;
    int purchasing = 0, loaded = 0;
    std::vector<std::string> texts;
    std::optional<LoadError> error;

    void InitializedPurchasing() override { ++purchasing; }
    void SetGameSetup() override {
        error = setup->SetupGame();
        if (!error) error = setup->SetupUser();
        if (error) return;
        account->UpdateServerSetup();
        EventManager::instance->CallUpdateSessions();
        ++loaded;
    }
    void DebugText(const std::string& msg) override { texts.push_back(msg); }
};

// One launch of the game on one device.
struct Launch {
    ScopedGameState game;
    Cloud cloud;
    std::shared_ptr<SandboxGameServices> services;
    StartUp startUp;
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(std::make_unique<ManualTimeSource>());
    AuthManager* account = nullptr;

    Launch(const std::string& dataDir, const std::string& url, const std::string& providerKey,
           const std::string& accountName) {
        Anonymous::Reset();
        GoogleSignIn::Reset();
        cloud = OpenCloud(dataDir, url, ASSETS);
        EXPECT_TRUE(cloud) << cloud.error;
        SandboxGameServices::Options options;
        options.providerKey = providerKey;
        options.account = accountName;
        options.dataDir = dataDir;
        options.prompt = [](SandboxGameServices::Answer answer) { answer(std::nullopt); };  // no dialog here
        services = std::make_shared<SandboxGameServices>(options);
        Object* root = scene->CreateObject("Account");
        startUp.setup = root->AddComponent<GameSetup>();
        account = startUp.account = root->AddComponent<AuthManager>();
        account->Connect(cloud.database, cloud.auth, services, &startUp);
    }
    ~Launch() {
        scene.reset();
        MainThread::Drain();
        Anonymous::Reset();
        GoogleSignIn::Reset();
    }
    DAO& State() { return game.State(); }

    // Frames of game time until cond holds (bounded in wall time).
    bool Until(const std::function<bool()>& cond) {
        return WaitUntil([&] {
            scene->Step(1.0 / 60);
            return cond();
        }, TIMEOUT);
    }
    bool Boot() {
        account->InitializeCloudAccount();
        if (!Until([&] { return startUp.purchasing == 1; })) return false;
        account->GameSetupRealTime();
        if (!Until([&] { return startUp.loaded == 1 || startUp.error; })) return false;
        account->starsession = false;  // the lobby is open
        return !startUp.error;
    }
    bool Sent() {
        auto remote = std::dynamic_pointer_cast<RemoteCloud>(cloud.database);
        return remote && WaitUntil([&] { return remote->QueuedWrites() == 0; }, TIMEOUT);
    }
};

struct Account : testing::Test {
    TempFolder server, deviceA, deviceB;
    std::string dbUrl, providerKey = "e2e-gameservices-provider-key-0123456789";
    std::unique_ptr<CloudProcess> process;

    void SetUp() override {
        MainThread::Drain();
        std::string error;
        ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "secret", "e2e-account-token-secret-0123456789abcdef\n", error));
        ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "provider-key", providerKey, error));
        dbUrl = "sqlite:" + server / "cloud.db";
        ASSERT_EQ(CloudProcess::RunCommand({"seed", "--db", dbUrl, "--config", ASSETS + "/cloud/game-variables.json",
                                            "--template", ASSETS + "/cloud/new-user-setup.json"}),
                  0);
        process = std::make_unique<CloudProcess>(std::vector<std::string>{
            "--db", dbUrl, "--secret-file", server / "secret", "--gameservices-key-file", server / "provider-key"});
        ASSERT_TRUE(process->Listening()) << process->Log();
    }
    void TearDown() override {
        MainThread::Drain();
        if (!process) return;
        process->Signal(SIGTERM);
        EXPECT_EQ(process->Wait(std::chrono::seconds(30)), 0) << process->Log();
    }
    // The server's tree, read as an operator does.
    json Stored(const std::string& path) {
        std::string out;
        EXPECT_EQ(CloudProcess::RunCommand({"get", "--db", dbUrl, path}, &out), 0);
        return json::parse(out, nullptr, false);
    }
};
}  // namespace

TEST_F(Account, ProgressSurvivesARestartAnUpgradeAndASecondDevice) {
    std::string anonymousUid, code;
    {  // Device A, first launch: a new anonymous player from the template.
        Launch a(deviceA.Path(), process->Url(), providerKey, "e2e-player");
        ASSERT_TRUE(a.Boot()) << (a.startUp.error ? a.startUp.error->ToString() : "sign-in stalled") << process->Log();
        anonymousUid = a.account->GetUserId();
        code = a.account->tokenId;
        EXPECT_EQ(a.State().coins, 150000);
        EXPECT_FALSE(a.account->googlesignin);
        // Play: a bet paid and a prize won.
        GameFunctions::AddCoins(-10000);
        GameFunctions::AddCoins(32500.5);
        ASSERT_TRUE(a.Sent());
    }
    json record = Stored("user-public/" + anonymousUid);
    EXPECT_EQ(record["coins"], 172500.5);
    EXPECT_EQ(record["user-id"], code);
    EXPECT_EQ(Stored("user-ids/" + anonymousUid), code);
    EXPECT_EQ(Stored("user-private/" + anonymousUid + "/analytics/sessions"), 1);

    std::string linkedUid;
    {  // Device A again: the same player, its coins, and then the upgrade.
        Launch a(deviceA.Path(), process->Url(), providerKey, "e2e-player");
        ASSERT_TRUE(a.Boot()) << process->Log();
        EXPECT_EQ(a.account->GetUserId(), anonymousUid);
        EXPECT_EQ(a.account->tokenId, code);
        EXPECT_EQ(a.State().coins, 172500.5);
        EXPECT_EQ(a.State().sessions, 2);

        LogCapture log;
        a.account->SignWithGoogle();
        // A game-services identity never seen before: linked in place.
        ASSERT_TRUE(a.Until([&] { return a.account->googlesignin; })) << process->Log();
        EXPECT_TRUE(log.Contains("linked to " + anonymousUid)) << process->Log();
        EXPECT_FALSE(log.Contains("progress copied"));
        EXPECT_FALSE(log.Contains("provider-already-linked"));
        linkedUid = a.account->GetUserId();
        EXPECT_EQ(linkedUid, anonymousUid);
        EXPECT_EQ(a.account->user->displayName, "e2e-player");
        EXPECT_EQ(a.State().coins, 172500.5);
        GameFunctions::AddCoins(1.5);
        ASSERT_TRUE(a.Sent());
    }
    record = Stored("user-public/" + linkedUid);
    EXPECT_EQ(record["coins"], 172502);
    EXPECT_EQ(record["user-id"], code);
    EXPECT_EQ(Stored("user-ids/" + linkedUid), code);
    EXPECT_EQ(Stored("user-private/" + linkedUid + "/analytics/sessions"), 2);

    {  // Device B: a new anonymous player first, then the same account name.
        Launch b(deviceB.Path(), process->Url(), providerKey, "e2e-player");
        ASSERT_TRUE(b.Boot()) << process->Log();
        EXPECT_NE(b.account->GetUserId(), linkedUid);
        EXPECT_EQ(b.State().coins, 150000);
        LogCapture log;
        b.account->SignWithGoogle();
        ASSERT_TRUE(b.Until([&] { return log.Contains("signed in to the game services as"); })) << process->Log();
        EXPECT_TRUE(log.Contains("credential-already-in-use"));
        EXPECT_TRUE(log.Contains("has progress of its own"));
        EXPECT_EQ(b.account->GetUserId(), linkedUid);
        EXPECT_EQ(b.State().coins, 172502);
        EXPECT_EQ(b.account->tokenId, code);
        GameFunctions::AddCoins(-500);
        ASSERT_TRUE(b.Sent());
    }
    EXPECT_EQ(Stored("user-public/" + linkedUid + "/coins"), 172002);

    {  // Device B after a restart: signed in to the account at start-up.
        Launch b(deviceB.Path(), process->Url(), providerKey, "");
        ASSERT_TRUE(b.Boot()) << process->Log();
        EXPECT_TRUE(b.account->googlesignin);
        EXPECT_EQ(b.account->GetUserId(), linkedUid);
        EXPECT_EQ(b.State().coins, 172002);
        EXPECT_EQ(b.State().level, 1);
    }
}
