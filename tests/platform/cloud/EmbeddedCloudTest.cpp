/*
 * Drives the embedded cloud end to end on a temporary folder: reads, writes, access rules,
 * sign-in, seeding and what survives a restart. Completions wait in the main thread's queue, so a
 * test has to drain it, directly or through the waiting helpers, before it looks at a result.
 * Plain writes have no completion; their outcome shows in a later read, the log or the stored
 * tree. Tests of a new launch destroy the cloud, sometimes edit its files, and open the same
 * folder again. The last test is the body of a child process that kills itself after its final
 * write.
 */
#include "platform/cloud/EmbeddedCloud.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <iostream>

#include "backend/auth/GameServicesCode.h"
#include "backend/store/TreeStore.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/JsonSnapshot.h"
#include "tests/platform/cloud/CloudTestSupport.h"

using namespace cloudtest;

namespace {

// Gives each test its own folder with a freshly opened cloud on it.
class EmbeddedCloudTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Runs whatever an earlier test left in the shared queue; otherwise a test that counts
        // pending tasks would count those too.
        MainThread::Drain();
        Reopen();
    }
    void TearDown() override {
        // The cloud goes first and the drain follows, so that completions still queued at that
        // point run here and not in the next test.
        cloud.reset();
        MainThread::Drain();
    }
    void Reopen(const std::string& assets = ASSETS_CLOUD) {
        // The old cloud is destroyed before the folder is opened again, so two are never open on
        // it at once. A failed ASSERT below ends only this helper, not the test that called it.
        cloud.reset();
        std::string error;
        cloud = EmbeddedCloud::Open(data.Path(), assets, error);
        ASSERT_TRUE(cloud) << error;
    }
    // The tree as the file holds it, read past the access rules.
    nlohmann::json Stored(const std::string& path) {
        // Opens a second store on the database file, so it sees what has reached the file and not
        // what is still queued.
        auto store = backend::OpenTreeStore("sqlite:" + data / "cloud.db");
        EXPECT_TRUE(store);
        auto node = (*store)->Read(path);
        (*store)->Close();
        // A failed read gives a string, which can't be mistaken for the null that an absent node
        // reads as.
        return node ? *node : nlohmann::json("unreadable");
    }
    // Keeps the permission bits only, so a file its owner alone may read and write gives 0600. A
    // file that can't be examined gives 0, which matches no expected mode.
    static unsigned Mode(const std::string& file) {
        struct stat info {};
        return ::stat(file.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }

    // Declared before the cloud and so destroyed after it: the folder outlives the cloud that uses
    // it.
    TempFolder data;
    std::unique_ptr<EmbeddedCloud> cloud;
};

TEST_F(EmbeddedCloudTest, ReadsSeeWritesAtOnceAndCompleteOnlyOnTheMainThreadQueue) {
    const CloudUser user = SignInAnonymously(*cloud);
    ASSERT_FALSE(user.userId.empty());
    EXPECT_TRUE(user.isAnonymous);
    EXPECT_EQ(cloud->CurrentUser()->userId, user.userId);

    Reference record = cloud->GetReference("user-public").Child(user.userId);
    record.Child("coins").SetValueAsync(150000.0);
    record.Child("coins").SetValueAsync(149990.5);   // the later write wins

    Outcome<ReadResult> read;
    record.GetValueAsync(read.Callback());
    EXPECT_EQ(read.Calls(), 0) << "a read completes after Read returned, never inside it";
    // The sign-in's completion has already been drained and the two writes post nothing, so the
    // single pending task is the read's own completion.
    EXPECT_EQ(MainThread::Pending(), 1u);
    MainThread::Drain();
    ASSERT_EQ(read.Calls(), 1);
    ASSERT_TRUE(read.Get().IsCompleted()) << read.Get().Error().message;
    EXPECT_EQ((*read.Get())->Key(), user.userId);
    EXPECT_EQ((*read.Get())->Child("coins")->Value(), "149990.5");

    Outcome<AuthResult> signIn;
    cloud->SignInAnonymously(signIn.Callback());
    EXPECT_EQ(signIn.Calls(), 0) << "auth completions are posted too";
    MainThread::Drain();
    EXPECT_EQ(signIn.Calls(), 1);
}

TEST_F(EmbeddedCloudTest, EveryValueKindRoundTripsThroughASnapshot) {
    const CloudUser user = SignInAnonymously(*cloud);
    // All cases write to this one node, so each also shows that a new value replaces the one
    // before, whatever its kind.
    Reference node = cloud->GetReference("user-private/" + user.userId + "/value");
    struct Case {
        const char* name;
        std::function<void()> write;
        SnapshotKind kind;
        std::optional<std::string> value;
        std::string raw;
    };
    // Value is the text form and raw the JSON form; they differ for 1e20, which reads "1E+20" and
    // "1e+20". The float 0.3f must come back as 0.3, not as its widened double
    // 0.30000001192092896. In the subtree, the list [10,null,"x"] becomes children "0" and "2",
    // since a null stores nothing; "gone" and the empty object vanish for the same reason, and
    // keys come back sorted.
    const Case cases[] = {
        {"text", [&] { node.SetValueAsync("Guest"); }, SnapshotKind::Text, "Guest", R"("Guest")"},
        {"empty text", [&] { node.SetValueAsync(""); }, SnapshotKind::Text, "", R"("")"},
        {"text with UTF-8", [&] { node.SetValueAsync("São Paulo 🎰"); }, SnapshotKind::Text, "São Paulo 🎰", "\"São Paulo 🎰\""},
        {"int32 max", [&] { node.SetValueAsync(std::int32_t{2147483647}); }, SnapshotKind::Number, "2147483647", "2147483647"},
        {"int32 min", [&] { node.SetValueAsync(std::int32_t{-2147483647 - 1}); }, SnapshotKind::Number, "-2147483648", "-2147483648"},
        {"double", [&] { node.SetValueAsync(0.1); }, SnapshotKind::Number, "0.1", "0.1"},
        {"large double", [&] { node.SetValueAsync(1e20); }, SnapshotKind::Number, "1E+20", "1e+20"},
        {"float", [&] { node.SetValueAsync(0.3f); }, SnapshotKind::Number, "0.3", "0.3"},
        {"flag true", [&] { node.SetValueAsync(true); }, SnapshotKind::Flag, "true", "true"},
        {"flag false", [&] { node.SetValueAsync(false); }, SnapshotKind::Flag, "false", "false"},
        {"raw subtree with a list",
         [&] { node.SetRawJsonValueAsync(R"({"b":{"c":true},"a":[10,null,"x"],"gone":null,"empty":{}})"); },
         SnapshotKind::Tree, std::nullopt, R"({"a":{"0":10,"2":"x"},"b":{"c":true}})"},
        {"raw scalar", [&] { node.SetRawJsonValueAsync("42"); }, SnapshotKind::Number, "42", "42"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.write();
        const ReadResult read = ReadNow(*cloud, node.Path());
        ASSERT_TRUE(read.IsCompleted()) << read.Error().message;
        EXPECT_EQ((*read)->Kind(), c.kind);
        EXPECT_EQ((*read)->Value(), c.value);
        EXPECT_EQ((*read)->GetRawJsonValue(), c.raw);
    }

    // The list reads back as indexed children, in numeric order.
    node.SetRawJsonValueAsync(R"([0,1,2,3,4,5,6,7,8,9,10])");
    const auto list = *ReadNow(*cloud, node.Path());
    ASSERT_EQ(list->ChildrenCount(), 11u);
    // Tells numeric order from text order: sorted as text, "10" would follow "1" and stand at
    // index 2, with "9" at index 10.
    EXPECT_EQ(list->Children()[10]->Key(), "10");

    // Bad JSON changes nothing; removal leaves an empty snapshot.
    LogCapture log;
    // The call has no completion to report the failure, so the log is the place to see it. The
    // count of 11 afterwards shows that the old list was kept whole.
    node.SetRawJsonValueAsync("{not json");
    EXPECT_TRUE(log.Contains("not valid JSON"));
    EXPECT_EQ((*ReadNow(*cloud, node.Path()))->ChildrenCount(), 11u);
    node.RemoveValueAsync();
    const ReadResult gone = ReadNow(*cloud, node.Path());
    ASSERT_TRUE(gone.IsCompleted());
    EXPECT_FALSE((*gone)->Exists());
    EXPECT_EQ((*gone)->GetRawJsonValue(), std::nullopt);
}

TEST_F(EmbeddedCloudTest, ACreateAnswersWhetherItWroteOnTheMainThreadQueue) {
    const CloudUser user = SignInAnonymously(*cloud);
    const std::string path = "user-codes/012345678901";
    // The first pass finds the path free and writes it. The second finds it taken and completes
    // with false: losing the claim is an ordinary answer, not a fault.
    for (const bool expected : {true, false}) {
        Outcome<CreateResult> claim;
        cloud->GetReference(path).CreateValueAsync(user.userId, claim.Callback());
        EXPECT_EQ(claim.Calls(), 0) << "completes after Create returned";
        MainThread::Drain();
        ASSERT_TRUE(claim.Get().IsCompleted()) << claim.Get().Error().message;
        EXPECT_EQ(*claim.Get(), expected);
    }
    EXPECT_EQ(Stored(path), user.userId);
    Outcome<CreateResult> refused;
    // The path belongs to a user id other than the signed-in one, so the access rules refuse it.
    // That arrives as a fault, which keeps "not allowed" apart from "already there".
    cloud->GetReference("user-public/" + std::string(28, 'A')).CreateValueAsync("x", refused.Callback());
    MainThread::Drain();
    EXPECT_TRUE(refused.Get().IsFaulted());
}

TEST_F(EmbeddedCloudTest, TheServerRulesRefuseOtherRecordsAndWriteNothing) {
    // Not signed in: nothing is readable or writable.
    LogCapture log;
    const ReadResult anonymousRead = ReadNow(*cloud, "game-variables");
    EXPECT_TRUE(anonymousRead.IsFaulted());
    EXPECT_NE(anonymousRead.Error().message.find("unauthenticated"), std::string::npos) << anonymousRead.Error().message;

    const CloudUser owner = SignInAnonymously(*cloud);
    // Nothing waits for this write before the sign-out; the stored value checked at the end shows
    // that it still landed as the owner's.
    cloud->GetReference("user-public/" + owner.userId + "/coins").SetValueAsync(100);
    cloud->SignOut();
    const CloudUser other = SignInAnonymously(*cloud);
    ASSERT_NE(owner.userId, other.userId);

    // Drops the lines logged so far, so that the count below covers just the five writes that
    // follow.
    log.Clear();
    cloud->GetReference("user-public/" + owner.userId + "/coins").SetValueAsync(1);
    cloud->GetReference("user-private/" + owner.userId).SetRawJsonValueAsync(R"({"gems":5})");
    cloud->GetReference("user-ids/" + owner.userId).RemoveValueAsync();
    cloud->GetReference("game-variables/fake").SetValueAsync(true);
    cloud->GetReference("_accounts/users/" + other.userId).RemoveValueAsync();
    // Counts log lines, not writes: the comparison adds 1 for each line that names the refusal.
    const auto refusals = [&] {
        int n = 0;
        for (const auto& line : log.Lines()) n += line.find("permission-denied") != std::string::npos;
        return n;
    };
    // A refusal is known only once the write has left the queue, so the log is counted after the
    // queue is empty.
    EXPECT_TRUE(WaitUntil([&] { return cloud->QueuedWrites() == 0; }, TIMEOUT_SECONDS));
    EXPECT_EQ(refusals(), 5) << "every refused write is logged";

    const ReadResult foreign = ReadNow(*cloud, "user-public/" + owner.userId);
    EXPECT_TRUE(foreign.IsFaulted());
    EXPECT_NE(foreign.Error().message.find("permission-denied"), std::string::npos) << foreign.Error().message;
    EXPECT_TRUE(ReadNow(*cloud, "user-ids").IsCompleted()) << "the whole index is readable (code uniqueness)";
    EXPECT_TRUE(ReadNow(*cloud, "new-user-setup").IsCompleted());

    // From here the tree is read from the file, past the rules, because the signed-in user may not
    // read the owner's record. Coins must still be 100, not the 1 the other user tried to write.
    cloud.reset();
    EXPECT_EQ(Stored("user-public/" + owner.userId), nlohmann::json({{"coins", 100}}));
    EXPECT_TRUE(Stored("user-private/" + owner.userId).is_null());
    EXPECT_FALSE(Stored("game-variables").contains("fake"));
    EXPECT_TRUE(Stored("_accounts/users/" + other.userId).is_object());
}

TEST_F(EmbeddedCloudTest, TheSessionOutlivesTheAppAndSigningOutForgetsIt) {
    LogCapture log;
    const CloudUser user = SignInAnonymously(*cloud);
    cloud->GetReference("user-ids/" + user.userId).SetValueAsync("012345678901");
    const std::string sessionFile = data / "cloud-session.json";
    ASSERT_TRUE(std::filesystem::exists(sessionFile));
    // These files hold the session's tokens and the keys, hence no access for group or others.
    EXPECT_EQ(Mode(sessionFile), 0600u);
    EXPECT_EQ(Mode(data / "cloud-secret"), 0600u);
    EXPECT_EQ(Mode(data / "gameservices-key"), 0600u);

    Reopen();   // a new launch
    const auto again = cloud->CurrentUser();
    ASSERT_TRUE(again.has_value()) << "signed in without any call";
    EXPECT_EQ(again->userId, user.userId);
    EXPECT_TRUE(again->isAnonymous);
    EXPECT_EQ(RawAt(*cloud, "user-ids/" + user.userId), R"("012345678901")");

    // The tokens are taken from the session file to search the log for them: neither may appear in
    // a line logged since the first sign-in, the relaunch included.
    const auto saved = CloudSession::Parse(*DeviceFiles::Read(sessionFile));
    ASSERT_TRUE(saved.has_value());
    for (const auto& line : log.Lines()) {
        EXPECT_EQ(line.find(saved->idToken), std::string::npos) << line;
        EXPECT_EQ(line.find(saved->refreshToken), std::string::npos) << line;
    }

    int changes = 0;
    cloud->OnStateChanged.Subscribe(nullptr, [&] { ++changes; });
    cloud->SignOut();
    // Checked without draining the queue: signing out notifies its subscribers before it returns,
    // and does so once.
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    EXPECT_FALSE(std::filesystem::exists(sessionFile));
    Reopen();
    EXPECT_FALSE(cloud->CurrentUser().has_value());
}

TEST_F(EmbeddedCloudTest, ARejectedIdTokenIsRenewedWithTheRefreshToken) {
    const CloudUser user = SignInAnonymously(*cloud);
    // The session file is edited while no cloud is open, so the next Open starts from the edited
    // tokens.
    cloud.reset();
    const std::string sessionFile = data / "cloud-session.json";
    auto saved = *CloudSession::Parse(*DeviceFiles::Read(sessionFile));
    saved.idToken = "v1.forged.token";
    std::string error;
    ASSERT_TRUE(DeviceFiles::WriteAtomically(sessionFile, CloudSession::Format(saved), error)) << error;

    Reopen();
    // Neither call reports the rejected token. The cloud gets a new one with the refresh token and
    // carries on, and the file must then hold the new token.
    cloud->GetReference("user-public/" + user.userId + "/level").SetValueAsync(7);
    EXPECT_EQ(RawAt(*cloud, "user-public/" + user.userId + "/level"), "7");
    EXPECT_NE(CloudSession::Parse(*DeviceFiles::Read(sessionFile))->idToken, "v1.forged.token");

    // A refresh token the cloud does not know signs the device out.
    saved.idToken = "v1.forged.token";
    // The ID token is a rejected one here too; with a valid one the read would have no need of the
    // refresh token.
    saved.refreshToken = "v1.forged.refresh";
    cloud.reset();
    ASSERT_TRUE(DeviceFiles::WriteAtomically(sessionFile, CloudSession::Format(saved), error)) << error;
    Reopen();
    EXPECT_TRUE(ReadNow(*cloud, "game-variables").IsFaulted());
    EXPECT_FALSE(cloud->CurrentUser().has_value());
}

TEST_F(EmbeddedCloudTest, SeedsTheShippedDocumentsOnTheFirstRunOnly) {
    const CloudUser user = SignInAnonymously(*cloud);
    const auto shipped = JsonSnapshot::FromFile(ASSETS_CLOUD + "/game-variables.json");
    ASSERT_TRUE(shipped);
    // Both sides are raw JSON from a snapshot, so layout and key order in the shipped file make no
    // difference.
    EXPECT_EQ(RawAt(*cloud, "game-variables"), shipped->GetRawJsonValue());
    const auto shippedTemplate = JsonSnapshot::FromFile(ASSETS_CLOUD + "/new-user-setup.json");
    EXPECT_EQ(RawAt(*cloud, "new-user-setup"), shippedTemplate->GetRawJsonValue());
    (void)user;

    // The studio's change to the tree survives later launches, even
    // without the assets.
    cloud.reset();
    {
        // Changes the tree directly in the store, since the rules refuse a player's write to this
        // path.
        auto store = backend::OpenTreeStore("sqlite:" + data / "cloud.db");
        ASSERT_TRUE(store);
        ASSERT_TRUE((*store)->SetValue("game-variables/tuned", true));
        (*store)->Close();
    }
    // Opening succeeds without the assets folder because the documents are already in the tree.
    // The tuned value shows that they were not seeded over.
    Reopen(data / "no-such-assets");
    EXPECT_EQ(Stored("game-variables/tuned"), true);

    // A first run without the documents does not start.
    TempFolder fresh;
    std::string error;
    EXPECT_FALSE(EmbeddedCloud::Open(fresh.Path(), fresh / "missing", error));
    EXPECT_NE(error.find("game-variables.json"), std::string::npos) << error;

    // Nor with a document nested past any record: it is refused before any
    // walk of it can run out of stack.
    TempFolder deep;
    // 100000 nested lists against a limit of 128 levels. The other document is a valid copy, so
    // the refusal can only come from this one.
    ASSERT_TRUE(DeviceFiles::WriteAtomically(deep / "game-variables.json",
                                             "{\"a\":" + std::string(100000, '[') + std::string(100000, ']') + "}", error));
    ASSERT_TRUE(DeviceFiles::WriteAtomically(deep / "new-user-setup.json",
                                             *DeviceFiles::Read(ASSETS_CLOUD + "/new-user-setup.json"), error));
    // Uses the folder of the failed attempt above: a start that was refused must not count as the
    // first run, or the documents would not be looked at again.
    EXPECT_FALSE(EmbeddedCloud::Open(fresh.Path(), deep.Path(), error));
    EXPECT_NE(error.find("game-variables.json is not a JSON object: nested deeper than 128 levels"), std::string::npos)
        << error;
}

TEST_F(EmbeddedCloudTest, GameServicesCodesOfTheLocalProviderSignInAndLink) {
    std::string error;
    // Loads the key file from the cloud's own folder, so codes issued by this provider are ones
    // the cloud accepts.
    const auto key = DeviceFiles::LoadOrCreateKey(EmbeddedCloud::GameServicesKeyFile(data.Path()), error);
    ASSERT_TRUE(key) << error;
    backend::GameServicesCodes provider(*key, backend::SystemClock());

    int changes = 0;
    cloud->OnStateChanged.Subscribe(nullptr, [&] { ++changes; });
    const AuthResult signedIn = SignInWith(*cloud, provider.Issue("player-1", "Ana"));
    ASSERT_TRUE(signedIn.IsCompleted()) << signedIn.Error().message;
    EXPECT_FALSE((*signedIn)->isAnonymous);
    EXPECT_EQ((*signedIn)->displayName, "Ana");
    EXPECT_EQ((*signedIn)->providers, std::vector<std::string>{"game-services"});
    EXPECT_EQ(changes, 1);

    // The same account reaches the same user; a code from another key does not sign in.
    const std::string uid = (*signedIn)->userId;
    // Asks for a new code instead of using the first one again; the user is found by the account
    // "player-1", not by the code.
    EXPECT_EQ((*Call([&](AuthCallback done) {
                  cloud->SignInWithCredential(Credential::GameServices(provider.Issue("player-1", "Ana")), std::move(done));
              }))->userId,
              uid);
    backend::GameServicesCodes stranger("another-key-0123456789abcdef0123456789", backend::SystemClock());
    const AuthResult forged = SignInWith(*cloud, stranger.Issue("player-1", "Ana"));
    EXPECT_TRUE(forged.IsFaulted());
    EXPECT_NE(forged.Error().message.find("invalid-credential"), std::string::npos) << forged.Error().message;
    EXPECT_EQ(cloud->CurrentUser()->userId, uid) << "a failed sign-in changes nothing";

    // An anonymous player links a new account and keeps its id.
    cloud->SignOut();
    const CloudUser anonymous = SignInAnonymously(*cloud);
    // Linking adds the account to the user already there: the id stays the anonymous one, while
    // the display name now comes from the account.
    const AuthResult linked = LinkWith(*cloud, anonymous, provider.Issue("player-2", "Bia"));
    ASSERT_TRUE(linked.IsCompleted()) << linked.Error().message;
    EXPECT_EQ((*linked)->userId, anonymous.userId);
    EXPECT_EQ(cloud->CurrentUser()->displayName, "Bia");
    Reopen();
    EXPECT_EQ(cloud->CurrentUser()->displayName, "Bia") << "the link is kept in the session";

    // Linking an account that has a user already is refused.
    const AuthResult taken = Call([&](AuthCallback done) {
        // "player-1" already belongs to the user who signed in with it above, so it can't be
        // attached to a second one.
        cloud->LinkWithCredential(*cloud->CurrentUser(), Credential::GameServices(provider.Issue("player-1", "Ana")),
                                  std::move(done));
    });
    EXPECT_TRUE(taken.IsFaulted());
}

TEST_F(EmbeddedCloudTest, DeletingTheUserSignsOutAndItsTokensStopWorking) {
    const CloudUser user = SignInAnonymously(*cloud);
    Reference record = cloud->GetReference("user-public/" + user.userId);
    record.Child("coins").SetValueAsync(5);
    record.RemoveValueAsync();   // the game removes its records first
    // Copied before the deletion, because the test later puts this session back as a device with
    // an old copy would have it.
    const std::string stale = *DeviceFiles::Read(data / "cloud-session.json");

    int changes = 0;
    cloud->OnStateChanged.Subscribe(nullptr, [&] { ++changes; });
    const AuthResult deleted = Call([&](AuthCallback done) { cloud->DeleteUser(user, std::move(done)); });
    ASSERT_TRUE(deleted.IsCompleted()) << deleted.Error().message;
    EXPECT_EQ(changes, 1);
    EXPECT_FALSE(cloud->CurrentUser().has_value());
    EXPECT_FALSE(Stored("_accounts/users/" + user.userId).is_object());

    // The old session, put back, is refused and signs out again.
    cloud.reset();
    std::string error;
    ASSERT_TRUE(DeviceFiles::WriteAtomically(data / "cloud-session.json", stale, error));
    Reopen();
    // Opening takes the saved session as it is, so the deleted user still appears signed in. The
    // first read is what finds the tokens refused and clears the session.
    ASSERT_TRUE(cloud->CurrentUser().has_value());
    const ReadResult read = ReadNow(*cloud, "game-variables");
    EXPECT_TRUE(read.IsFaulted());
    EXPECT_FALSE(cloud->CurrentUser().has_value());

    // Deleting a user that is not the current one is faulted.
    const CloudUser current = SignInAnonymously(*cloud);
    const AuthResult wrong = Call([&](AuthCallback done) { cloud->DeleteUser(user, std::move(done)); });
    EXPECT_TRUE(wrong.IsFaulted());
    EXPECT_EQ(cloud->CurrentUser()->userId, current.userId);
}

// The app writes and is killed the moment its last write call returns;
// the next launch finds every write, in order.
TEST_F(EmbeddedCloudTest, WritesOutliveTheAppBeingKilled) {
    // Signs in here so that the session file is ready for the child, which opens the same folder
    // without signing in.
    const CloudUser user = SignInAnonymously(*cloud);
    // Closed before the child starts, so that the folder is free for it.
    cloud.reset();
    constexpr int WRITES = 300;
    // RunChild reports a killed child as 128 plus the signal, here 128 + 9 = 137. A failed
    // assertion in the child would exit with 1 and so not match.
    ASSERT_EQ(RunChild("EmbeddedCloudChild.DISABLED_WritesAndIsKilled",
                       {{"SCRATCH_CHILD_DATA", data.Path()}, {"SCRATCH_CHILD_WRITES", std::to_string(WRITES)}}),
              128 + SIGKILL);

    std::string error;
    // Looks into the queue file before any cloud can send from it, to learn how many writes were
    // left. It is closed again before Reopen.
    auto queue = WriteQueue::Open(data / "cloud-queue.db", error);
    ASSERT_TRUE(queue) << error;
    const std::size_t leftQueued = queue->Size();
    queue.reset();
    Reopen();
    ASSERT_TRUE(WaitUntil([&] { return cloud->QueuedWrites() == 0; }, TIMEOUT_SECONDS));
    const auto record = *ReadNow(*cloud, "user-public/" + user.userId);
    // The counter is overwritten 300 times, from 0 to 299, so reading 299 shows that the last
    // write won.
    EXPECT_EQ(record->Child("counter")->Value(), std::to_string(WRITES - 1));
    // Exactly 300: with the seed still there it would be 301, and a seed write arriving late would
    // have replaced the entries before it.
    EXPECT_EQ(record->Child("entries")->ChildrenCount(), static_cast<std::size_t>(WRITES));
    EXPECT_FALSE(record->HasChild("entries/seed"));
    // The total is 602: a counter and an entry for each of the 300 rounds, plus the seed and its
    // removal.
    std::cout << "[ figures  ] embedded: " << leftQueued << " of " << 2 * WRITES + 2
              << " writes were still queued when the app was killed; all arrived\n";
}

}  // namespace

// The killed app of WritesOutliveTheAppBeingKilled: run only by it, in a child process.
TEST(EmbeddedCloudChild, DISABLED_WritesAndIsKilled) {
    // An unset variable reads as empty, so running this test by hand stops at the assertion before
    // it opens anything.
    const std::string data = ChildSetting("SCRATCH_CHILD_DATA");
    ASSERT_FALSE(data.empty());
    const int writes = std::atoi(ChildSetting("SCRATCH_CHILD_WRITES").c_str());
    std::string error;
    auto cloud = EmbeddedCloud::Open(data, ASSETS_CLOUD, error);
    ASSERT_TRUE(cloud) << error;
    // The user comes from the session file that the parent test left in the folder.
    ASSERT_TRUE(cloud->CurrentUser().has_value());
    Reference record = cloud->GetReference("user-public/" + cloud->CurrentUser()->userId);
    // Replaces the whole "entries" node, which makes order visible: sent after any entry, it would
    // wipe that entry out.
    record.Child("entries").SetRawJsonValueAsync(R"({"seed":true})");
    for (int i = 0; i < writes; ++i) {
        record.Child("counter").SetValueAsync(i);
        record.Child("entries/" + std::to_string(i)).SetValueAsync(i);
    }
    record.Child("entries/seed").RemoveValueAsync();
    // SIGKILL can't be caught, so no destructor runs and nothing is flushed. Writes held only in
    // this process's memory would be lost here.
    raise(SIGKILL);
}
