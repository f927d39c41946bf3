/*
 * Drives the cloud client against a real server process on loopback, and against an in-process
 * server with scripted answers, to check sign-in, queued writes, retries, restarts and
 * reachability. Writes made through references queue on the device and a worker sends them, so a
 * test waits for the queue to empty before it compares the server's data or request log. The
 * device folder, the database and the port outlive client and server, which lets a test close
 * either one and start it again. A child process stands in for an app that is killed.
 */
#include "platform/cloud/RemoteCloud.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <iostream>
#include <sstream>
#include <thread>

#include "backend/auth/GameServicesCode.h"
#include "backend/auth/Tokens.h"
#include "backend/http/HttpServer.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/platform/cloud/CloudTestSupport.h"
#include "tests/support/CloudProcess.h"

using namespace cloudtest;

namespace {

const std::string SECRET = "remote-cloud-test-secret-0123456789abcdef";
// The server gets this key by file and the linking test gives it to its own code issuer, so codes
// made in the test process are accepted by the server.
const std::string PROVIDER_KEY = "remote-cloud-test-provider-key-0123456789";
const std::string OTHER_UID = "AAAAAAAAAAAAAAAAAAAAAAAAAAAA";   // shaped like a uid, nobody's

// A scratch-cloud of its own (database, secret) and a device data folder.
class RemoteCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Empties the main-thread queue, so that nothing an earlier test left there runs during
        // this one.
        MainThread::Drain();
        std::string error;
        ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "secret", SECRET + "\n", error)) << error;
        ASSERT_TRUE(DeviceFiles::WriteAtomically(server / "provider-key", PROVIDER_KEY, error)) << error;
        dbUrl = "sqlite:" + server / "cloud.db";
        // Seeding fills the database before the server opens it, from the same game-variables.json
        // that the first test later compares with.
        ASSERT_EQ(CloudProcess::RunCommand({"seed", "--db", dbUrl, "--config", ASSETS_CLOUD + "/game-variables.json",
                                            "--template", ASSETS_CLOUD + "/new-user-setup.json"}),
                  0);
        StartServer();
    }
    void TearDown() override {
        // The client goes before the server: its idle connection would otherwise hold up the
        // SIGTERM below. Draining comes after it, when the client can queue no more completions.
        cloud.reset();
        MainThread::Drain();
        if (process) StopServer(SIGTERM);
    }

    // The first start leaves the choice of port to the server and keeps what it reports. Later
    // starts ask for that same port, because the device's session file is found by the URL and a
    // new port would look like another server.
    void StartServer() {
        std::vector<std::string> args{"--db", dbUrl, "--secret-file", server / "secret", "--gameservices-key-file",
                                      server / "provider-key"};
        if (port > 0) args.insert(args.end(), {"--listen", "127.0.0.1:" + std::to_string(port)});
        process = std::make_unique<CloudProcess>(args);
        ASSERT_TRUE(process->Listening()) << process->Log();
        if (port == 0) port = process->Port();
        ASSERT_EQ(process->Port(), port);
    }
    // SIGKILL by default: the server dies as in a crash (a SIGTERM would
    // also wait out the client's idle keep-alive connection).
    void StopServer(int signal = SIGKILL) {
        process->Signal(signal);
        // Death by a signal is reported as 128 plus its number, so SIGKILL gives 128 + 9 = 137; a
        // SIGTERM has to end in a normal exit with 0.
        EXPECT_EQ(process->Wait(std::chrono::seconds(30)), signal == SIGKILL ? 128 + SIGKILL : 0);
        // The log is copied before the process object goes, so that ServerLog, Count and Requests
        // cover every server of the test, in the order they ran.
        serverLog += process->Log();
        process.reset();
    }
    std::string ServerLog() const { return serverLog + (process ? process->Log() : ""); }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }

    // Waits of 5 to 50 ms between attempts let a client notice a restarted server quickly, well
    // inside the tests' time limit.
    static RemoteCloud::Options Quick() {
        RemoteCloud::Options options;
        options.firstRetry = std::chrono::milliseconds(5);
        options.longestRetry = std::chrono::milliseconds(50);
        options.http.connectTimeout = std::chrono::milliseconds(2000);
        return options;
    }
    void Open(RemoteCloud::Options options = Quick()) {
        // The old client is closed before the next one opens, so two never work on the same device
        // files at once. Calling Open again thus plays the part of an app restart.
        cloud.reset();
        std::string error;
        cloud = RemoteCloud::Open(device.Path(), Url(), error, std::move(options));
        ASSERT_TRUE(cloud) << error;
    }
    // An empty queue means that no write is still waiting, not that each was stored: refused
    // writes leave it too. Tests therefore also look at the server's data or log.
    bool Sent() {
        return WaitUntil([&] { return cloud->QueuedWrites() == 0; }, TIMEOUT_SECONDS);
    }

    std::string SessionFile() const { return RemoteCloud::FilePrefix(device.Path(), Url()) + "-session.json"; }
    // A file that does not parse gives a default SavedSession instead of a failed check, so the
    // caller's own expectations have to catch it.
    SavedSession Saved() const { return CloudSession::Parse(DeviceFiles::Read(SessionFile()).value_or("")).value_or(SavedSession{}); }
    void Save(const SavedSession& session) {
        std::string error;
        ASSERT_TRUE(DeviceFiles::WriteAtomically(SessionFile(), CloudSession::Format(session), error)) << error;
    }

    // What the server holds, asked over HTTP with the device's own session.
    nlohmann::json OnServer(const std::string& path) {
        HttpClient http(Url());
        // This goes around the client under test, so writes still in its queue do not show. The
        // GET also lands in the request log, which is why tests that compare the log for the same
        // path do so before calling this.
        const HttpResponse response = http.Send("GET", "/v1/db/" + path, "", Saved().idToken);
        EXPECT_EQ(response.status, 200) << response.body;
        // With exceptions off, a body that is not JSON becomes a discarded value, which then fails
        // the caller's comparison.
        return nlohmann::json::parse(response.body, nullptr, false);
    }
    static std::size_t Count(const std::string& text, const std::string& fragment) {
        std::size_t n = 0;
        // The search moves on by one character, so overlapping matches count: "aa" occurs twice in
        // "aaa".
        for (auto at = text.find(fragment); at != std::string::npos; at = text.find(fragment, at + 1)) ++n;
        return n;
    }
    // The server's request log lines for paths under prefix: "METHOD PATH STATUS".
    std::vector<std::string> Requests(const std::string& prefix) const {
        std::vector<std::string> out;
        std::istringstream lines(ServerLog());
        for (std::string line; std::getline(lines, line);) {
            for (const char* method : {"PUT ", "DELETE ", "GET ", "POST "}) {
                // The method must stand directly before the prefix, so a prefix found deeper in a
                // path does not match. Whatever the log writes ahead of the method is ignored.
                const auto at = line.find(std::string(method) + prefix);
                if (at == std::string::npos) continue;
                std::istringstream words(line.substr(at));
                std::string verb, path, status;
                // The first three words from the match on are kept; anything the log adds after
                // the status is dropped, which keeps the lines comparable between runs.
                words >> verb >> path >> status;
                out.push_back(verb + " " + path + " " + status);
            }
        }
        return out;
    }

    // Database and key files live here and the client's files in device, so restarting one side
    // leaves the other's data alone.
    TempFolder server;
    TempFolder device;
    std::string dbUrl;
    int port = 0;
    std::unique_ptr<CloudProcess> process;
    std::string serverLog;   // of the servers already stopped
    std::unique_ptr<RemoteCloud> cloud;
};

TEST_F(RemoteCloudTest, SignsInAnonymouslyWritesEveryKindAndReadsItBack) {
    Open();
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    const ReadResult early = ReadNow(*cloud, "game-variables");
    EXPECT_TRUE(early.IsFaulted());
    EXPECT_NE(early.Error().message.find("unauthenticated"), std::string::npos) << early.Error().message;

    // Atomic, because the change may be signalled on the worker while this thread reads the count.
    std::atomic<int> changes{0};
    cloud->OnStateChanged.Subscribe(nullptr, [&] { ++changes; });
    std::thread::id authThread;
    Outcome<AuthResult> signIn;
    // The thread is noted before inner passes the result on. Wait returns only after inner has
    // run, so authThread is set by the time it is compared.
    cloud->SignInAnonymously([&, inner = signIn.Callback()](const AuthResult& result) {
        authThread = std::this_thread::get_id();
        inner(result);
    });
    ASSERT_TRUE(signIn.Wait());
    ASSERT_TRUE(signIn.Get().IsCompleted()) << signIn.Get().Error().message;
    const CloudUser user = **signIn.Get();
    EXPECT_EQ(user.userId.size(), 28u);
    EXPECT_TRUE(user.isAnonymous);
    EXPECT_EQ(changes, 1);
    EXPECT_NE(authThread, std::this_thread::get_id()) << "auth completions come from the worker";

    Reference record = cloud->GetReference("user-public").Child(user.userId);
    record.Child("coins").SetValueAsync(150000.0);
    record.Child("level").SetValueAsync(12);
    record.Child("name").SetValueAsync("Zé 🎰");
    record.Child("vip").SetValueAsync(true);
    // As a double, 0.3f is about 0.300000012. The expected 0.3 holds only if the float is written
    // in its own short form.
    record.Child("ratio").SetValueAsync(0.3f);
    record.Child("stats").SetRawJsonValueAsync(R"({"wins":[1,2,3],"jackpots":0})");
    // Removing index 1 from [1,2,3] leaves {"0":1,"2":3}: the array is kept as an object keyed by
    // index, and the other keys do not shift.
    record.Child("stats/wins/1").RemoveValueAsync();
    record.Child("gone").SetValueAsync(1);
    // Set and removed while both may still be queued: the pair must take effect in this order, or
    // "gone" would be left in the record.
    record.Child("gone").RemoveValueAsync();
    const nlohmann::json expected = nlohmann::json::parse(
        R"({"coins":150000.0,"level":12,"name":"Zé 🎰","vip":true,"ratio":0.3,"stats":{"wins":{"0":1,"2":3},"jackpots":0}})");

    // At once, whatever has reached the server yet; the completion on this thread.
    std::thread::id readThread;
    Outcome<ReadResult> read;
    record.GetValueAsync([&, inner = read.Callback()](const ReadResult& result) {
        readThread = std::this_thread::get_id();
        inner(result);
    });
    ASSERT_TRUE(read.Wait());
    ASSERT_TRUE(read.Get().IsCompleted()) << read.Get().Error().message;
    EXPECT_EQ(readThread, std::this_thread::get_id());
    // Both sides are compared as parsed JSON, so the order of the keys does not matter.
    EXPECT_EQ(nlohmann::json::parse(*(*read.Get())->GetRawJsonValue()), expected);
    EXPECT_EQ((*read.Get())->Child("ratio")->Value(), "0.3");

    ASSERT_TRUE(Sent());
    // The read above may have been answered with writes still on the device; with the queue empty,
    // the server itself must hold the same record.
    EXPECT_EQ(OnServer("user-public/" + user.userId), expected);
    EXPECT_EQ(RawAt(*cloud, "game-variables"), JsonSnapshot::FromFile(ASSETS_CLOUD + "/game-variables.json")->GetRawJsonValue());
}

TEST_F(RemoteCloudTest, OfTwoDevicesCreatingOneNodeAtOnceExactlyOneGetsIt) {
    Open();
    const CloudUser first = SignInAnonymously(*cloud);
    TempFolder otherDevice;
    std::string error;
    auto other = RemoteCloud::Open(otherDevice.Path(), Url(), error, Quick());
    ASSERT_TRUE(other) << error;
    const CloudUser second = SignInAnonymously(*other);
    for (int i = 0; i < 10; ++i) {
        // Each round takes a new path, 100000000000 up to 100000000009, because a node that exists
        // can no longer be won.
        const std::string path = "user-codes/10000000000" + std::to_string(i);
        SCOPED_TRACE(path);
        Outcome<CreateResult> mine, theirs;
        cloud->GetReference(path).CreateValueAsync(first.userId, mine.Callback());
        other->GetReference(path).CreateValueAsync(second.userId, theirs.Callback());
        ASSERT_TRUE(mine.Wait() && theirs.Wait());
        // Losing the race is a normal result: both calls complete, and the value tells which
        // device created the node.
        ASSERT_TRUE(mine.Get().IsCompleted()) << mine.Get().Error().message;
        ASSERT_TRUE(theirs.Get().IsCompleted()) << theirs.Get().Error().message;
        // One true and one false; two equal answers would mean that both devices or neither got
        // the code.
        EXPECT_NE(*mine.Get(), *theirs.Get());
        // The stored value has to belong to the device that was told it won, so the answer and the
        // database agree.
        EXPECT_EQ(OnServer(path), *mine.Get() ? first.userId : second.userId);
    }
    Outcome<CreateResult> refused;
    cloud->GetReference("game-variables/extra").CreateValueAsync("x", refused.Callback());
    ASSERT_TRUE(refused.Wait());
    // A path the user may not write is a fault, unlike a lost race, which completes with false.
    EXPECT_TRUE(refused.Get().IsFaulted());
    EXPECT_NE(refused.Get().Error().message.find("permission-denied"), std::string::npos) << refused.Get().Error().message;
}

TEST_F(RemoteCloudTest, ANewLaunchIsSignedInWithoutTheNetworkUntilSignOut) {
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    cloud.reset();
    // With the server gone before the relaunch, the signed-in user can only come from the session
    // file.
    StopServer();

    Open();
    ASSERT_TRUE(cloud->CurrentUser().has_value());
    EXPECT_EQ(cloud->CurrentUser()->userId, user.userId);
    struct stat info {};
    ASSERT_EQ(::stat(SessionFile().c_str(), &info), 0);
    // Masking with 0777 leaves the permission bits. The file holds tokens, so only its owner may
    // read or write it.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const ReadResult offline = ReadNow(*cloud, "game-variables");
    EXPECT_TRUE(offline.IsFaulted());
    // Signed in but cut off gives "unavailable"; without a user the same read gives
    // "unauthenticated", as the first test shows.
    EXPECT_NE(offline.Error().message.find("unavailable"), std::string::npos) << offline.Error().message;

    cloud->SignOut();
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    // Sign-out works with the server down and removes the file at once; otherwise the next launch
    // would sign the user in again.
    EXPECT_FALSE(std::filesystem::exists(SessionFile()));
    Open();
    EXPECT_FALSE(cloud->CurrentUser().has_value());
}

TEST_F(RemoteCloudTest, TheSessionIsRenewedOnARefusedTokenAndBeforeItExpires) {
    LogCapture log;
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    const std::string level = "user-public/" + user.userId + "/level";
    // The client is closed first, so that the edited session file is what the next Open loads.
    cloud.reset();

    // A refused ID token: renewed with the refresh token, then the write goes.
    SavedSession session = Saved();
    session.idToken = "v1.e30.forged";
    Save(session);
    Open();
    cloud->GetReference(level).SetValueAsync(3);
    ASSERT_TRUE(Sent());
    // OnServer uses the ID token from the session file, so its 200 also shows that the renewed
    // token was saved and not only held in memory.
    EXPECT_EQ(OnServer(level), 3);
    EXPECT_NE(Saved().idToken, "v1.e30.forged");
    EXPECT_EQ(Count(ServerLog(), "POST /v1/auth/refresh 200"), 1u);

    // An ID token about to expire is traded first, once.
    RemoteCloud::Options later = Quick();
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
    // The client's clock stands still one hour ahead, which brings the token issued a moment ago
    // to its expiry while the server's own clock is unchanged.
    later.clock = [now] { return now + 3600; };
    Open(later);
    cloud->GetReference(level).SetValueAsync(4);
    cloud->GetReference(level).SetValueAsync(5);
    ASSERT_TRUE(Sent());
    EXPECT_EQ(OnServer(level), 5);
    // The count covers the whole test: one refresh from the part before and a single one for the
    // two writes here.
    EXPECT_EQ(Count(ServerLog(), "POST /v1/auth/refresh 200"), 2u);
    // The first 3600 is the clock's lead and the second the token's lifetime, counted from the
    // client's clock. With now at 1000000 the saved expiry is 1007200.
    EXPECT_EQ(Saved().idExpiresAt, now + 3600 + 3600);

    // A refresh token the server refuses signs the device out; the write is dropped.
    cloud.reset();
    // The session is read again because the refresh has changed the file since the last copy was
    // taken.
    session = Saved();
    session.idToken = "v1.e30.forged";
    session.refreshToken = "v1.e30.forged";
    Save(session);
    Open();
    std::atomic<int> changes{0};
    cloud->OnStateChanged.Subscribe(nullptr, [&] { ++changes; });
    cloud->GetReference(level).SetValueAsync(6);
    // The queue empties here because the write is dropped with the session, not because it was
    // sent.
    ASSERT_TRUE(Sent());
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(log.Contains("signed out"));

    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find(session.refreshToken), std::string::npos) << line;
    }
    EXPECT_EQ(ServerLog().find("Bearer"), std::string::npos);
}

TEST_F(RemoteCloudTest, GameServicesSignInAndLinkingKeepTheAccountsApart) {
    backend::GameServicesCodes provider(PROVIDER_KEY, backend::SystemClock());
    Open();
    const AuthResult signedIn = SignInWith(*cloud, provider.Issue("player-1", "Ana"));
    ASSERT_TRUE(signedIn.IsCompleted()) << signedIn.Error().message;
    EXPECT_FALSE((*signedIn)->isAnonymous);
    EXPECT_EQ((*signedIn)->displayName, "Ana");
    // A second code for the same player, kept in a variable because the end of the test searches
    // the request log for it.
    const std::string code = provider.Issue("player-1", "Ana");
    const AuthResult again = LinkWith(*cloud, **signedIn, code);
    EXPECT_TRUE(again.IsFaulted());
    EXPECT_NE(again.Error().message.find("provider-already-linked"), std::string::npos) << again.Error().message;

    cloud->SignOut();
    const CloudUser anonymous = SignInAnonymously(*cloud);
    const AuthResult linked = LinkWith(*cloud, anonymous, provider.Issue("player-2", "Bia"));
    ASSERT_TRUE(linked.IsCompleted()) << linked.Error().message;
    // Linking keeps the anonymous user id, so the records stored under that id stay with the
    // player.
    EXPECT_EQ((*linked)->userId, anonymous.userId);
    EXPECT_EQ((*linked)->displayName, "Bia");
    Open();
    EXPECT_EQ(cloud->CurrentUser()->displayName, "Bia") << "the link is kept in the session";

    const AuthResult taken = SignInWith(*cloud, "gs1.forged.code");
    EXPECT_TRUE(taken.IsFaulted());
    EXPECT_NE(taken.Error().message.find("invalid-credential"), std::string::npos) << taken.Error().message;
    EXPECT_EQ(cloud->CurrentUser()->userId, anonymous.userId) << "a refused sign-in changes nothing";
    EXPECT_EQ(ServerLog().find(code), std::string::npos) << "no code in the request log";
}

TEST_F(RemoteCloudTest, AWriteTheServerRefusesIsDroppedOnceAndTheNextOnesArrive) {
    LogCapture log;
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    // The two writes bound to be refused go first, so the third arrives only if the queue moves on
    // past a refusal.
    cloud->GetReference("user-public/" + OTHER_UID + "/coins").SetValueAsync(1e9);
    cloud->GetReference("game-variables/hacked").SetValueAsync(true);
    cloud->GetReference("user-public/" + user.userId + "/coins").SetValueAsync(10.0);

    // Until the refusal arrives the device shows its own write; afterwards it does not.
    ASSERT_TRUE(Sent());
    EXPECT_EQ(OnServer("user-public/" + user.userId + "/coins"), 10.0);
    // One line with 403 and no second attempt: a refusal is final, unlike a server fault, which is
    // tried again.
    EXPECT_EQ(Requests("/v1/db/user-public/" + OTHER_UID),
              std::vector<std::string>{"PUT /v1/db/user-public/" + OTHER_UID + "/coins 403"});
    EXPECT_EQ(Requests("/v1/db/game-variables").size(), 1u);
    int dropped = 0;
    // The comparison adds 1 for a line that holds the text and 0 for any other.
    for (const auto& line : log.Lines()) dropped += line.find("refused by the server and dropped") != std::string::npos;
    EXPECT_EQ(dropped, 2);
    EXPECT_TRUE(log.Contains("permission-denied"));
    // The dropped write must also vanish from the device's own view, or reads would go on showing
    // a value the server never took.
    EXPECT_FALSE((*ReadNow(*cloud, "game-variables"))->HasChild("hacked"));
}

TEST_F(RemoteCloudTest, RemovalsQueuedBeforeDeletingTheUserReachTheServerFirst) {
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    for (const char* half : {"user-public/", "user-private/"}) {
        cloud->GetReference(half + user.userId).SetRawJsonValueAsync(R"({"coins":5})");
    }
    cloud->GetReference("user-ids/" + user.userId).SetValueAsync("123456789012");
    ASSERT_TRUE(Sent());

    StopServer();
    // These three wait in the queue while the server is down, and DeleteUser must not overtake
    // them.
    for (const char* root : {"user-public/", "user-private/", "user-ids/"}) cloud->GetReference(root + user.userId).RemoveValueAsync();
    const AuthResult offline = Call([&](AuthCallback done) { cloud->DeleteUser(user, std::move(done)); });
    EXPECT_TRUE(offline.IsFaulted());
    EXPECT_NE(offline.Error().message.find("unavailable"), std::string::npos) << offline.Error().message;
    EXPECT_TRUE(cloud->CurrentUser().has_value()) << "nothing changes while the removals cannot go";
    // The failed call has used up none of the removals, so the same call can simply be repeated
    // once the server is back.
    EXPECT_EQ(cloud->QueuedWrites(), 3u);

    StartServer();
    const AuthResult deleted = Call([&](AuthCallback done) { cloud->DeleteUser(user, std::move(done)); });
    ASSERT_TRUE(deleted.IsCompleted()) << deleted.Error().message;
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    EXPECT_EQ(cloud->QueuedWrites(), 0u);

    const std::vector<std::string> order = Requests("/v1/");
    // Taking the last four log lines checks the order and also that no request follows the
    // account's deletion. The sign-in and the three earlier writes come before them, so there are
    // enough lines to step back over.
    const std::vector<std::string> tail(order.end() - 4, order.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"DELETE /v1/db/user-public/" + user.userId + " 200",
                                              "DELETE /v1/db/user-private/" + user.userId + " 200",
                                              "DELETE /v1/db/user-ids/" + user.userId + " 200",
                                              "DELETE /v1/auth/user 200"}));
    StopServer();
    std::string tree;
    // The session is gone, so OnServer can no longer ask; the command reads the database itself,
    // with the server stopped. The empty path asks for the whole tree, where the user id must not
    // occur anywhere.
    ASSERT_EQ(CloudProcess::RunCommand({"get", "--db", dbUrl, ""}, &tree), 0);
    EXPECT_EQ(tree.find(user.userId), std::string::npos) << "neither records nor account are left: " << tree;
}

// The server is down while the player plays on; the app is closed and
// started again; the server comes back; everything written arrives, in the
// order it was written.
TEST_F(RemoteCloudTest, OfflineWritesSurviveARestartAndArriveInOrder) {
    LogCapture log;
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    const std::string base = "user-public/" + user.userId + "/offline";
    StopServer();

    constexpr int ROUNDS = 300;
    std::vector<std::string> expected;
    const auto start = std::chrono::steady_clock::now();
    Reference node = cloud->GetReference(base);
    // This sets the whole entries node, so it has to arrive before the writes below it. Sent
    // later, it would replace the entries already stored.
    node.Child("entries").SetRawJsonValueAsync(R"({"seed":true})");
    expected.push_back("PUT /v1/db/" + base + "/entries 200");
    for (int i = 0; i < ROUNDS; ++i) {
        // The same node is written again each round, and expected lists all of these writes: the
        // queue may not merge them into the last value.
        node.Child("counter").SetValueAsync(i);
        node.Child("entries/" + std::to_string(i)).SetValueAsync("entry " + std::to_string(i));
        expected.push_back("PUT /v1/db/" + base + "/counter 200");
        expected.push_back("PUT /v1/db/" + base + "/entries/" + std::to_string(i) + " 200");
    }
    node.Child("entries/seed").RemoveValueAsync();
    expected.push_back("DELETE /v1/db/" + base + "/entries/seed 200");
    const double queueSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // 1 write for the seed, 2 in each of 300 rounds and 1 removal make 602.
    ASSERT_EQ(cloud->QueuedWrites(), expected.size());
    // Waiting for this line makes sure the client has failed to send at least once before it is
    // closed, so the restart follows a real attempt.
    ASSERT_TRUE(WaitUntil([&] { return log.Contains("writes wait for the server"); }, TIMEOUT_SECONDS))
        << "the client tried and found no server";

    const ReadResult offline = ReadNow(*cloud, base);
    EXPECT_TRUE(offline.IsFaulted()) << "no server: a read says so rather than guess";

    cloud.reset();   // the app is closed ...
    Open();          // ... and started again, still without a server
    EXPECT_TRUE(cloud->CurrentUser().has_value());
    // All 602 writes are there again, so they came from the device's files and not from the closed
    // client's memory.
    ASSERT_EQ(cloud->QueuedWrites(), expected.size());

    StartServer();
    const auto back = std::chrono::steady_clock::now();
    ASSERT_TRUE(Sent());
    const double sendSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - back).count();

    // Checked before OnServer is called, whose GET for the same path would add a line to the log.
    EXPECT_EQ(Requests("/v1/db/" + base), expected) << "each write once, in the order written";
    const nlohmann::json stored = OnServer(base);
    EXPECT_EQ(stored["counter"], ROUNDS - 1);
    // Three hundred numbered entries and no seed, which would have made it 301.
    ASSERT_EQ(stored["entries"].size(), static_cast<std::size_t>(ROUNDS));
    EXPECT_FALSE(stored["entries"].contains("seed"));
    EXPECT_EQ(stored["entries"][std::to_string(ROUNDS - 1)], "entry " + std::to_string(ROUNDS - 1));

    // The timings are printed for the reader and not checked, so a slow machine does not fail the
    // test.
    std::cout << "[ figures  ] offline: " << expected.size() << " writes queued in " << queueSeconds * 1000 << " ms ("
              << expected.size() / queueSeconds << " writes/s); sent after the server came back in " << sendSeconds * 1000
              << " ms (" << expected.size() / sendSeconds << " writes/s)\n";
    RecordProperty("queued_writes", static_cast<int>(expected.size()));
}

// Reachability follows the server: an exchange that got no answer marks it
// unreachable, and the probe (asked for by a check once the last exchange
// is old) finds it again, with nothing else sent.
TEST_F(RemoteCloudTest, ReachabilityFollowsTheServerDownAndBackUp) {
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    EXPECT_TRUE(cloud->Reachable());
    StopServer();
    EXPECT_TRUE(ReadNow(*cloud, "user-public/" + user.userId).IsFaulted());
    // The failed read alone changes the mark, so this is checked at once, without waiting.
    EXPECT_FALSE(cloud->Reachable()) << "the read found no server";
    StartServer();
    // The repeated calls matter: asking whether the server is reachable is what sets off the
    // probe, as no read or write is under way.
    EXPECT_TRUE(WaitUntil([&] { return cloud->Reachable(); }, TIMEOUT_SECONDS)) << "the probe finds it back";
    StopServer();
    EXPECT_TRUE(WaitUntil([&] { return !cloud->Reachable(); }, TIMEOUT_SECONDS)) << "and gone, with nothing sent";
}

// Offline again, but the app is killed the moment its last write call
// returns; the writes are sent after the next launch.
TEST_F(RemoteCloudTest, OfflineWritesOfAKilledAppArriveInOrder) {
    Open();
    const CloudUser user = SignInAnonymously(*cloud);
    // The session is left on disk for the child, which must be the only client working on the
    // device folder.
    cloud.reset();
    StopServer();
    constexpr int WRITES = 200;
    // 128 + 9 = 137 shows that the child got as far as its own SIGKILL; a failed check in it would
    // end with another code.
    ASSERT_EQ(RunChild("RemoteCloudChild.DISABLED_WritesOfflineAndIsKilled",
                       {{"SCRATCH_CHILD_DATA", device.Path()},
                        {"SCRATCH_CHILD_URL", Url()},
                        {"SCRATCH_CHILD_WRITES", std::to_string(WRITES)}}),
              128 + SIGKILL);

    StartServer();
    Open();
    // The child had no chance to tidy up, so each write must have been in the device's files by
    // the time its call returned.
    ASSERT_EQ(cloud->QueuedWrites(), static_cast<std::size_t>(WRITES));
    ASSERT_TRUE(Sent());
    std::vector<std::string> expected;
    for (int i = 0; i < WRITES; ++i) {
        expected.push_back("PUT /v1/db/user-public/" + user.userId + "/" + (i % 2 ? "gems" : "coins") + " 200");
    }
    EXPECT_EQ(Requests("/v1/db/user-public/"), expected);
    // Even numbers go to coins and odd ones to gems, so of 0 to 199 the last values are 198 and
    // 199. This needs WRITES to be even.
    EXPECT_EQ(OnServer("user-public/" + user.userId), nlohmann::json({{"coins", WRITES - 2}, {"gems", WRITES - 1}}));
}

// A server whose answers the test writes, on a loopback port of its own:
// each PUT takes the next status of the script (200 once it is used up), a
// GET answers getBody. Every request is recorded as "METHOD PATH STATUS".
class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<int> putStatuses, std::string getBody = "{}")
        : script(putStatuses.begin(), putStatuses.end()), getBody(std::move(getBody)), server(Options()) {
        using namespace backend::http;
        server.Prefix("PUT", "/v1/db", Runs::OnLoop, [this](Request& req, Reply reply) {
            int status = 200;
            {
                std::lock_guard lock(mutex);
                // Takes the front status and removes it. With the script {500, 200}, the first PUT
                // gets 500, the second 200, and a third gets the 200 set above.
                if (!script.empty()) status = script.front(), script.pop_front();
                // Recorded under the same lock that took the status and before the reply goes out,
                // so a test that has seen the answer also finds the request in the list.
                requests.push_back("PUT " + req.path + " " + std::to_string(status));
            }
            reply({status, "application/json", status == 200 ? "{}" : Refusal(status)});
        });
        server.Prefix("GET", "/v1/db", Runs::OnLoop, [this](Request& req, Reply reply) {
            {
                std::lock_guard lock(mutex);
                requests.push_back("GET " + req.path + " 200");
            }
            // this-> is needed because the constructor's parameter has the same name and hides the
            // member; the parameter's text has already been moved away.
            reply({200, "application/json", this->getBody});
        });
        // Binding comes before the thread starts, so the port is known when the constructor
        // returns and Url can be used at once.
        port = server.Bind();
        thread = std::thread([this] { server.Run(); });
    }
    ~ScriptedServer() {
        // Stop lets Run return, without which join would wait for ever. The thread has to end here
        // because its handlers use the members about to be destroyed.
        server.Stop();
        thread.join();
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    std::vector<std::string> Requests() const {
        std::lock_guard lock(mutex);
        return requests;
    }

    // A device already signed in to this server, so no sign-in is scripted.
    void SignIn(const std::string& dataDir) const {
        // An expiry one hour ahead keeps the client from refreshing the token first, a request
        // this server has no handler for.
        SavedSession signedIn{"u1", "", "id-token", "refresh-token", backend::SystemClock()() + 3600};
        std::string error;
        ASSERT_TRUE(DeviceFiles::EnsureFolder(dataDir, error)) << error;
        // The file name depends on this server's URL, so SignIn must run before the client is
        // opened with the same folder and URL.
        ASSERT_TRUE(DeviceFiles::WriteAtomically(RemoteCloud::FilePrefix(dataDir, Url()) + "-session.json",
                                                 CloudSession::Format(signedIn), error))
            << error;
    }

private:
    static backend::http::Options Options() {
        backend::http::Options options;
        // One loop handles the requests, so the list keeps the order in which they came in.
        options.loops = 1;
        options.workers = 1;
        return options;
    }
    static std::string Refusal(int status) {
        return nlohmann::json{{"error", {{"status", status}, {"code", "scripted"}, {"message", "as the test says"}}}}.dump();
    }

    // Guards script and requests, which the server's thread changes while the test reads them;
    // mutable so that the const Requests can lock it.
    mutable std::mutex mutex;
    std::deque<int> script;
    std::vector<std::string> requests;
    const std::string getBody;
    backend::http::Server server;
    int port = -1;
    std::thread thread;
};

RemoteCloud::Options QuickRetries() {
    RemoteCloud::Options options;
    // Very short waits, since the script below makes one write fail eight times before it gets
    // through.
    options.firstRetry = std::chrono::milliseconds(1);
    options.longestRetry = std::chrono::milliseconds(8);
    return options;
}

// Server faults, however many, hold a write back but never lose it; a final
// refusal drops only the write it refuses, with a log line.
TEST(RemoteCloudRetry, AServerFaultKeepsTheWriteQueuedAndOnlyAFinalRefusalDropsIt) {
    LogCapture log;
    // The coins write takes the first nine statuses, eight faults and then 200. gems gets 400,
    // level gets 422, and name finds the script used up and gets 200. 408 and 429 are retried like
    // the 5xx statuses, although they are in the 4xx range.
    ScriptedServer server({500, 502, 500, 503, 504, 500, 408, 429, 200, 400, 422});
    TempFolder device;
    server.SignIn(device.Path());
    std::string error;
    auto cloud = RemoteCloud::Open(device.Path(), server.Url(), error, QuickRetries());
    ASSERT_TRUE(cloud) << error;
    cloud->GetReference("user-public/u1/coins").SetValueAsync(10.0);
    cloud->GetReference("user-public/u1/gems").SetValueAsync(2.0);
    cloud->GetReference("user-public/u1/level").SetValueAsync(3.0);
    cloud->GetReference("user-public/u1/name").SetValueAsync("Zé");
    ASSERT_TRUE(WaitUntil([&] { return cloud->QueuedWrites() == 0; }, TIMEOUT_SECONDS));

    std::vector<std::string> expected;
    // All nine attempts for coins stand together: later writes wait behind the one being retried,
    // which keeps the order in which they were made.
    for (int status : {500, 502, 500, 503, 504, 500, 408, 429, 200}) {
        expected.push_back("PUT /v1/db/user-public/u1/coins " + std::to_string(status));
    }
    expected.push_back("PUT /v1/db/user-public/u1/gems 400");
    expected.push_back("PUT /v1/db/user-public/u1/level 422");
    expected.push_back("PUT /v1/db/user-public/u1/name 200");
    EXPECT_EQ(server.Requests(), expected);
    int dropped = 0;
    for (const auto& line : log.Lines()) dropped += line.find("refused by the server and dropped") != std::string::npos;
    EXPECT_EQ(dropped, 2);
    EXPECT_TRUE(log.Contains("user-public/u1/gems") && log.Contains("user-public/u1/level"));
    // Looks for the path in quotes followed by the refusal, because coins may well be named in
    // lines about its retries.
    EXPECT_FALSE(log.Contains("\"user-public/u1/coins\" refused"));
}

// A broken or hostile server's answer nested far past any record is refused
// on the worker before any walk of it, and the worker goes on with the queue.
TEST(RemoteCloudRetry, AnAnswerNestedTooDeeplyFaultsTheReadAndTheWorkerGoesOn) {
    // The empty script answers each PUT with 200, so only the GET's body of 100000 opening
    // brackets can cause trouble.
    ScriptedServer server({}, std::string(100000, '['));
    TempFolder device;
    server.SignIn(device.Path());
    std::string error;
    auto cloud = RemoteCloud::Open(device.Path(), server.Url(), error, QuickRetries());
    ASSERT_TRUE(cloud) << error;
    const ReadResult read = ReadNow(*cloud, "user-public/u1");
    // The status was 200, so the fault comes from the body alone.
    ASSERT_TRUE(read.IsFaulted());
    EXPECT_NE(read.Error().message.find("not JSON"), std::string::npos) << read.Error().message;
    // A write after the bad answer shows that the worker still runs and sends.
    cloud->GetReference("user-public/u1/coins").SetValueAsync(1.0);
    ASSERT_TRUE(WaitUntil([&] { return cloud->QueuedWrites() == 0; }, TIMEOUT_SECONDS));
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /v1/db/user-public/u1 200", "PUT /v1/db/user-public/u1/coins 200"}));
}

}  // namespace

// The killed app of OfflineWritesOfAKilledAppArriveInOrder: run only by it, in a child process.
TEST(RemoteCloudChild, DISABLED_WritesOfflineAndIsKilled) {
    std::string error;
    auto cloud = RemoteCloud::Open(ChildSetting("SCRATCH_CHILD_DATA"), ChildSetting("SCRATCH_CHILD_URL"), error);
    ASSERT_TRUE(cloud) << error;
    // The user comes from the session the parent test saved in the same folder; no server is
    // running that could sign one in.
    ASSERT_TRUE(cloud->CurrentUser().has_value());
    Reference record = cloud->GetReference("user-public/" + cloud->CurrentUser()->userId);
    const int writes = std::atoi(ChildSetting("SCRATCH_CHILD_WRITES").c_str());
    // Nothing waits for a result: 0 goes to coins, 1 to gems, 2 to coins and so on, the order the
    // parent later expects in the request log.
    for (int i = 0; i < writes; ++i) record.Child(i % 2 ? "gems" : "coins").SetValueAsync(i);
    // SIGKILL cannot be caught, so no destructor runs and no buffer held in the process is written
    // out. What the next launch finds is what the calls above had already stored.
    raise(SIGKILL);
}
