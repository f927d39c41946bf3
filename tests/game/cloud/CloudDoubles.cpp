#include "tests/game/cloud/CloudDoubles.h"

#include <sstream>

#include "engine/time/MainThread.h"
#include "platform/cloud/JsonSnapshot.h"

using nlohmann::json;

namespace clouddoubles {
namespace {
// Empty parts are dropped, so "/a//b/" gives a and b, and an empty path gives no keys, which At
// and Put treat as the root.
std::vector<std::string> Segments(const std::string& path) {
    std::vector<std::string> out;
    std::stringstream in(path);
    std::string part;
    while (std::getline(in, part, '/'))
        if (!part.empty()) out.push_back(part);
    return out;
}

json ToJson(const backend::Value& value) {
    return std::visit([](const auto& v) -> json {
        using T = std::decay_t<decltype(v)>;
        // Widened without rounding, so 0.1f is stored as about 0.10000000149 and not as 0.1.
        if constexpr (std::is_same_v<T, float>) return json(double(v));
        else return json(v);
    }, value);
}
}  // namespace

std::string KindOf(const backend::Value& value) {
    // The numbers follow the order of the alternatives in backend::Value, so reordering that type
    // would change the names without a compile error.
    switch (value.index()) {
        case 0: return "text";
        case 1: return "int32";
        case 2: return "float64";
        case 3: return "float32";
        default: return "bool";
    }
}

void WriteLog::Add(Write write) {
    std::lock_guard lock(mutex);
    writes.push_back(std::move(write));
}
// Hands out a copy made under the lock, so callers can go through it while other threads keep
// adding.
std::vector<Write> WriteLog::All() const {
    std::lock_guard lock(mutex);
    return writes;
}
// Compares plain text and not path segments: "user-public/u-a" also matches writes under
// "user-public/u-anon".
std::vector<Write> WriteLog::Under(const std::string& prefix) const {
    std::vector<Write> out;
    for (const Write& w : All())
        if (w.path.rfind(prefix, 0) == 0) out.push_back(w);
    return out;
}
std::vector<std::string> WriteLog::Paths(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const Write& w : Under(prefix)) out.push_back(w.path);
    return out;
}
void WriteLog::Clear() {
    std::lock_guard lock(mutex);
    writes.clear();
}

json MemoryDatabase::At(const std::string& path) const {
    const json* node = &tree;
    for (const std::string& key : Segments(path)) {
        // A path that runs through a plain value gives null just as an absent key does, so callers
        // cannot tell the two apart.
        if (!node->is_object() || !node->contains(key)) return nullptr;
        node = &(*node)[key];
    }
    return *node;
}

void MemoryDatabase::Put(const std::string& path, json value) {
    value = JsonSnapshot::Normalise(value);
    const auto keys = Segments(path);
    if (keys.empty()) {
        tree = value.is_null() ? json::object() : value;
        return;
    }
    json* node = &tree;
    for (std::size_t i = 0; i + 1 < keys.size(); ++i) {
        // A plain value in the way is replaced: putting a/b where a holds 5 discards the 5. A key
        // not there yet starts as null and becomes an object on the next turn.
        if (!node->is_object()) *node = json::object();
        node = &(*node)[keys[i]];
    }
    if (!node->is_object()) *node = json::object();
    if (value.is_null())
        node->erase(keys.back());
    else
        (*node)[keys.back()] = std::move(value);
    tree = JsonSnapshot::Normalise(tree);
    // Normalising may leave null once the last entry is gone; the root is turned back into an
    // object so that it always has that form.
    if (tree.is_null()) tree = json::object();
}

void MemoryDatabase::Read(const std::string& path, ReadCallback done) {
    reads.push_back(path);
    // The result is fixed at the time of the call, so a write made before the callback runs does
    // not show in it. The path was recorded beforehand, which lets failed tries be counted too.
    const ReadResult result = faultedReads.contains(path)
                                  ? ReadResult(CloudError::Faulted("scripted read failure"))
                                  : ReadResult(JsonSnapshot::FromJson(At(path), CloudPath::LastSegment(path)));
    MainThread::Post([done = std::move(done), result] { done(result); });
}

void MemoryDatabase::Set(const std::string& path, const backend::Value& value) {
    log.Add({Write::SetValue, path, value, {}});
    Put(path, ToJson(value));
}

void MemoryDatabase::SetRawJson(const std::string& path, std::string_view text) {
    log.Add({Write::SetRaw, path, std::nullopt, std::string(text)});
    // With exceptions switched off, bad text yields a discarded value: the attempt stays in the
    // log but the tree does not change.
    json value = json::parse(text, nullptr, false);
    if (!value.is_discarded()) Put(path, value);
}

void MemoryDatabase::Remove(const std::string& path) {
    log.Add({Write::Remove, path, std::nullopt, {}});
    Put(path, nullptr);
}

void MemoryDatabase::Create(const std::string& path, const backend::Value& value, CreateCallback done) {
    if (createsFault) {
        MainThread::Post([done = std::move(done)] { done(CreateResult(CloudError::Faulted("scripted create failure"))); });
        return;
    }
    // Runs before the check for an existing value, so a test can let a rival take the path first.
    // The answer is then false, meaning taken and not failed, and nothing is logged.
    if (beforeCreate) beforeCreate(path);
    const bool absent = At(path).is_null();
    if (absent) {
        log.Add({Write::Create, path, value, {}});
        Put(path, ToJson(value));
    }
    MainThread::Post([done = std::move(done), absent] { done(CreateResult(absent)); });
}

void RecordingDatabase::Set(const std::string& path, const backend::Value& value) {
    log.Add({Write::SetValue, path, value, {}});
    inner.Set(path, value);
}
void RecordingDatabase::SetRawJson(const std::string& path, std::string_view text) {
    log.Add({Write::SetRaw, path, std::nullopt, std::string(text)});
    inner.SetRawJson(path, text);
}
void RecordingDatabase::Remove(const std::string& path) {
    log.Add({Write::Remove, path, std::nullopt, {}});
    inner.Remove(path);
}
void RecordingDatabase::Create(const std::string& path, const backend::Value& value, CreateCallback done) {
    // Logged before the inner database decides, so a claim that turns out to be taken is recorded
    // here as well.
    log.Add({Write::Create, path, value, {}});
    inner.Create(path, value, std::move(done));
}

ScriptedAuth::~ScriptedAuth() { JoinWorkers(); }

void ScriptedAuth::JoinWorkers() {
    std::vector<std::thread> running;
    {
        // The threads are moved out under the lock but joined without it, because a worker needs
        // the same mutex to set the current user and would otherwise never finish.
        std::lock_guard lock(mutex);
        running.swap(workers);
    }
    for (auto& t : running) t.join();
}

AuthResult ScriptedAuth::Completed(CloudUser user) { return std::optional<CloudUser>(std::move(user)); }
AuthResult ScriptedAuth::Faulted(std::string error) { return CloudError::Faulted(std::move(error)); }
AuthResult ScriptedAuth::Cancelled() { return CloudError{true, ""}; }
CloudUser ScriptedAuth::Anonymous(std::string uid) { return CloudUser{std::move(uid), true, "", {}}; }
CloudUser ScriptedAuth::Linked(std::string uid, std::string displayName) {
    return CloudUser{std::move(uid), false, std::move(displayName), {"game-services"}};
}

void ScriptedAuth::SetCurrent(std::optional<CloudUser> user, bool raise) {
    {
        std::lock_guard lock(mutex);
        current = std::move(user);
    }
    // Raised after the lock is released, so a listener can call CurrentUser, which takes the same
    // mutex.
    if (raise) CallStateChanged();
}

std::optional<CloudUser> ScriptedAuth::CurrentUser() const {
    std::lock_guard lock(mutex);
    return current;
}

void ScriptedAuth::Answer(AuthResult result, AuthCallback done, bool becomesCurrent, bool signsOut) {
    auto finish = [this, result, done = std::move(done), becomesCurrent, signsOut] {
        // The user changes before the callback runs, so code in the callback already sees the new
        // account.
        if (result.IsCompleted() && becomesCurrent && *result) SetCurrent(*result);
        if (result.IsCompleted() && signsOut) SetCurrent(std::nullopt);
        done(result);
    };
    if (onWorker) {
        std::lock_guard lock(mutex);
        workers.emplace_back(finish);
    } else {
        MainThread::Post(finish);
    }
}

void ScriptedAuth::SignInAnonymously(AuthCallback done) {
    ++anonymousCalls;
    // This stands once the scripted answers are used up, so an extra attempt fails and does not
    // hang.
    AuthResult result = Faulted("no scripted answer");
    {
        std::lock_guard lock(mutex);
        if (!anonymousAnswers.empty()) {
            result = anonymousAnswers.front();
            anonymousAnswers.pop_front();
        }
    }
    Answer(result, std::move(done), true);
}

void ScriptedAuth::SignInWithCredential(const Credential& credential, AuthCallback done) {
    ++credentialCalls;
    credentialSecrets.push_back(credential.secret);
    Answer(credentialAnswer ? credentialAnswer(credential) : Faulted("no scripted answer"), std::move(done), true);
}

void ScriptedAuth::LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) {
    ++linkCalls;
    // A link that succeeds renames the current user, as the real services do.
    Answer(linkAnswer ? linkAnswer(user, credential) : Faulted("no scripted answer"), std::move(done), true);
}

void ScriptedAuth::DeleteUser(const CloudUser& user, AuthCallback done) {
    ++deleteCalls;
    // Logged when called, not when answered, so a shared log shows where the deletion falls among
    // the database writes.
    if (opLog) opLog->Add({Write::Remove, "auth/" + user.userId, std::nullopt, {}});
    AuthResult result = deleteAnswer ? deleteAnswer(user) : Completed(user);
    Answer(result, std::move(done), false, true);
}

void ScriptedAuth::SignOut() { SetCurrent(std::nullopt); }

void ScriptedGameServices::Authenticate(std::function<void(bool)> done) {
    ++authenticateCalls;
    const bool ok = authenticates;
    if (ok) signedIn = true;
    MainThread::Post([done = std::move(done), ok] { done(ok); });
}

std::string ScriptedGameServices::GetServerAuthCode() {
    // Without a session no code is issued and the counter stays put; with one, each call gives a
    // fresh code, such as code-ana-1 and then code-ana-2.
    if (!signedIn) return "";
    return "code-" + name + "-" + std::to_string(++codesIssued);
}

}  // namespace clouddoubles
