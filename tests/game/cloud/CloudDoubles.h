#pragma once
// Stand-ins for the account tests: an in-memory database that records every
// write, a recording wrapper around a real database, a scripted
// authentication service, a scripted game-services sign-in and a recording
// start-up chain.
#include <atomic>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/cloud/LoginSteps.h"
#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/gameservices/GameServices.h"

namespace clouddoubles {

// One write as the database received it.
struct Write {
    enum Op { SetValue, SetRaw, Remove, Create } op;
    std::string path;
    std::optional<backend::Value> value;  // SetValue, Create
    std::string json;                 // SetRaw
};

// The kind a set-value carried: "text", "int32", "float64", "float32", "bool".
std::string KindOf(const backend::Value& value);

// Writes recorded in order, shared by the databases below.
class WriteLog {
public:
    void Add(Write write);
    std::vector<Write> All() const;
    std::vector<Write> Under(const std::string& prefix) const;   // paths starting with prefix
    std::vector<std::string> Paths(const std::string& prefix = "") const;
    void Clear();

private:
    mutable std::mutex mutex;
    std::vector<Write> writes;
};

// The database as a JSON tree in memory. Reads complete on the main-thread
// queue; writes apply at once.
class MemoryDatabase final : public CloudDatabase {
public:
    nlohmann::json tree = nlohmann::json::object();
    std::set<std::string> faultedReads;   // paths whose reads fault
    std::vector<std::string> reads;       // paths read, in order
    WriteLog log;
    bool createsFault = false;            // every create faults (refused by the rules, say)
    std::function<void(const std::string& path)> beforeCreate;  // runs as a create arrives, before it checks the node

    nlohmann::json At(const std::string& path) const;   // null when absent
    void Put(const std::string& path, nlohmann::json value);

    void Read(const std::string& path, ReadCallback done) override;
    void Set(const std::string& path, const backend::Value& value) override;
    void SetRawJson(const std::string& path, std::string_view json) override;
    void Remove(const std::string& path) override;
    void Create(const std::string& path, const backend::Value& value, CreateCallback done) override;
};

// A real database whose writes are also recorded.
class RecordingDatabase final : public CloudDatabase {
public:
    explicit RecordingDatabase(CloudDatabase& inner) : inner(inner) {}
    WriteLog log;

    void Read(const std::string& path, ReadCallback done) override { inner.Read(path, std::move(done)); }
    void Set(const std::string& path, const backend::Value& value) override;
    void SetRawJson(const std::string& path, std::string_view json) override;
    void Remove(const std::string& path) override;
    void Create(const std::string& path, const backend::Value& value, CreateCallback done) override;

private:
    CloudDatabase& inner;
};

// An authentication service that answers what the test scripted. Each
// answer runs on a worker thread when `onWorker` (as the remote client's
// do), else it is posted to the main-thread queue; a sign-in that completes
// makes its user current and raises OnStateChanged first.
class ScriptedAuth final : public AuthService {
public:
    ~ScriptedAuth() override;

    bool onWorker = false;
    std::deque<AuthResult> anonymousAnswers;                       // one per call; an empty script fails
    std::function<AuthResult(const Credential&)> credentialAnswer;  // empty: faulted
    std::function<AuthResult(const CloudUser&, const Credential&)> linkAnswer;  // empty: faulted
    std::function<AuthResult(const CloudUser&)> deleteAnswer;      // empty: completed
    WriteLog* opLog = nullptr;          // if set, DeleteUser is logged here as a Remove of "auth/<uid>"

    std::atomic<int> anonymousCalls{0}, credentialCalls{0}, linkCalls{0}, deleteCalls{0};
    std::vector<std::string> credentialSecrets;

    void SetCurrent(std::optional<CloudUser> user, bool raise = true);
    static AuthResult Completed(CloudUser user);
    static AuthResult Faulted(std::string error);
    static AuthResult Cancelled();
    static CloudUser Anonymous(std::string uid);
    static CloudUser Linked(std::string uid, std::string displayName);

    std::optional<CloudUser> CurrentUser() const override;
    void SignInAnonymously(AuthCallback done) override;
    void SignInWithCredential(const Credential& credential, AuthCallback done) override;
    void LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) override;
    void DeleteUser(const CloudUser& user, AuthCallback done) override;
    void SignOut() override;

    void JoinWorkers();

private:
    void Answer(AuthResult result, AuthCallback done, bool becomesCurrent, bool signsOut = false);
    mutable std::mutex mutex;
    std::optional<CloudUser> current;
    std::vector<std::thread> workers;
};

// A game-services sign-in that answers what the test scripted.
class ScriptedGameServices final : public GameServices {
public:
    bool authenticates = true;
    std::string name = "ana";
    int configureCalls = 0, activateCalls = 0, authenticateCalls = 0, signOutCalls = 0;
    GameServicesConfig config;
    int codesIssued = 0;

    void Configure(const GameServicesConfig& c) override {
        config = c;
        ++configureCalls;
    }
    void Activate() override { ++activateCalls; }
    void Authenticate(std::function<void(bool)> done) override;
    bool IsAuthenticated() const override { return signedIn; }
    std::string DisplayName() const override { return signedIn ? name : ""; }
    std::string GetServerAuthCode() override;
    void SignOut() override {
        ++signOutCalls;
        signedIn = false;
    }

private:
    bool signedIn = false;
};

// The start-up chain as the sign-in sees it: every call recorded.
class RecordingLogin final : public LoginSteps {
public:
    int initializedPurchasing = 0;
    int setGameSetup = 0;
    std::vector<std::string> debugTexts;
    std::function<void()> onSetGameSetup;  // runs after the count (e.g. the loaders)

    void InitializedPurchasing() override { ++initializedPurchasing; }
    void SetGameSetup() override {
        ++setGameSetup;
        if (onSetGameSetup) onSetGameSetup();
    }
    void DebugText(const std::string& msg) override { debugTexts.push_back(msg); }
};

}  // namespace clouddoubles
