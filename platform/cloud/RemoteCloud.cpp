/*
 * Talks to a cloud server over HTTP for one signed-in user. Set, SetRawJson and Remove append to
 * the on-disk queue, whose front SendFront sends and removes once the server has accepted or
 * finally refused it. Reads, creates and sign-in, link and delete calls are scheduled on the
 * worker, with a second function that completes them if the client closes first. Requests that
 * need a user pass through AsUser, which renews the ID token when needed. The session is shared
 * with the caller's thread, where SignOut can end it at once, so worker code reads it again after
 * each step that may change it.
 */
#include "platform/cloud/RemoteCloud.h"

#include <sodium.h>

#include "backend/auth/Signer.h"
#include "backend/auth/Tokens.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
constexpr std::int64_t REFRESH_MARGIN_SECONDS = 60;   // trade the ID token a little before it runs out
constexpr std::size_t APPENDS_PER_CHECKPOINT = 512;

// Gives an empty string when the body does not have the error form, so a comparison with a known
// code simply fails.
std::string ErrorCode(const HttpResponse& response) {
    const auto body = ParseJson(response.body);
    if (!body.is_object() || !body.contains("error") || !body["error"].is_object()) return {};
    return body["error"].value("code", "");
}

// "code: message" from a refusal, as the faulted results and log lines say it.
std::string Describe(const HttpResponse& response) {
    if (!response.Answered()) return "unavailable: cannot reach the cloud (" + response.error + ")";
    const auto body = ParseJson(response.body);
    if (body.is_object() && body.contains("error") && body["error"].is_object()) {
        return body["error"].value("code", "error") + ": " + body["error"].value("message", "");
    }
    return "http " + std::to_string(response.status);
}

// Built here without a request, in the form of a server refusal, so callers need no separate path
// for a missing session. Final() counts it as final.
HttpResponse NotSignedIn() {
    HttpResponse response;
    response.status = 401;
    response.body = R"({"error":{"status":401,"code":"unauthenticated","message":"sign in first"}})";
    return response;
}

// A 4xx is final for the request, save the two that ask to come back later
// (too slow, too many); a server fault or no answer at all is not.
bool Final(const HttpResponse& response) {
    // So 403 and 404 are final, while 408, 429, 503 and a missing answer leave a queued write
    // waiting.
    return response.Answered() && response.status < 500 && response.status != 408 && response.status != 429;
}

// Encodes segment by segment so that the slashes between them stay separators: "users/u1" becomes
// "/v1/db/users/u1", and the empty path gives "/v1/db/", the root.
std::string DbTarget(const std::string& path) {
    std::string target = "/v1/db/";
    std::size_t start = 0;
    while (start < path.size()) {
        std::size_t slash = path.find('/', start);
        if (slash == std::string::npos) slash = path.size();
        if (start != 0) target += '/';
        target += HttpClient::EncodeSegment(std::string_view(path).substr(start, slash - start));
        start = slash + 1;
    }
    return target;
}

std::string ShortHash(const std::string& text) { return backend::Sha256Hex(text).substr(0, 16); }

std::string TrimSlash(std::string url) {
    while (!url.empty() && url.back() == '/') url.pop_back();
    return url;
}

}  // namespace

// The server's address is part of the file names, so the session and queued writes of one server
// are not picked up for another. The address is trimmed first, so it names the same files with or
// without a closing slash.
std::string RemoteCloud::FilePrefix(const std::string& dataDir, const std::string& baseUrl) {
    return dataDir + "/cloud-remote-" + ShortHash(TrimSlash(baseUrl));
}

std::unique_ptr<RemoteCloud> RemoteCloud::Open(const std::string& dataDir, const std::string& baseUrl,
                                               std::string& error, Options options, bool* inUse) {
    if (!HttpClient::IsBaseUrl(baseUrl)) {
        error = "the cloud address must be http(s)://host[:port], got \"" + baseUrl + "\"";
        return nullptr;
    }
    // A negative result is the failure; 1 means that the library was already started, which is
    // fine here.
    if (sodium_init() < 0) {
        error = "libsodium cannot start";
        return nullptr;
    }
    if (!DeviceFiles::EnsureFolder(dataDir, error)) return nullptr;
    const std::string prefix = FilePrefix(dataDir, baseUrl);
    bool busy = false;
    // The lock is taken before the queue is opened, so two processes do not work on the same queue
    // file.
    auto lock = DeviceFiles::FolderLock::Take(prefix + ".lock", busy, error);
    // Set even when the lock was not obtained, so the caller can tell a folder in use from another
    // failure.
    if (inUse) *inUse = busy;
    if (!lock) return nullptr;
    auto queue = WriteQueue::Open(prefix + "-queue.db", error);
    if (!queue) return nullptr;
    if (!options.clock) options.clock = backend::SystemClock();
    return std::unique_ptr<RemoteCloud>(
        new RemoteCloud(TrimSlash(baseUrl), prefix, std::move(lock), std::move(queue), std::move(options)));
}

// The later initialisers read the members baseUrl, options and queue, because the parameters have
// been moved from by then. These members must therefore stay declared ahead of http, probeHttp and
// worker. Probes get a client of their own, with short timeouts.
RemoteCloud::RemoteCloud(std::string baseUrlIn, std::string prefix, std::unique_ptr<DeviceFiles::FolderLock> lockIn,
                         std::unique_ptr<WriteQueue> queueIn, Options optionsIn)
    : lock(std::move(lockIn)),
      baseUrl(std::move(baseUrlIn)),
      options(std::move(optionsIn)),
      session(prefix + "-session.json"),
      queue(std::move(queueIn)),
      http(baseUrl, options.http),
      probeHttp(baseUrl, HttpOptions{.connectTimeout = PROBE_TIMEOUT, .readTimeout = PROBE_TIMEOUT}),
      worker(*queue, {.applyFront = [this] { return SendFront(); },
                      .firstRetry = options.firstRetry,
                      .longestRetry = options.longestRetry,
                      .checkpoint = [this] { queue->Checkpoint(); },
                      .appendsPerCheckpoint = APPENDS_PER_CHECKPOINT}) {}

RemoteCloud::~RemoteCloud() {
    // Set before the worker is stopped, so that SendWritesOf gives up before its next write
    // instead of holding up the shutdown for the rest of the queue.
    closing = true;
    worker.Stop([this] {
        http.Stop();
        probeHttp.Stop();
    });
}

std::int64_t RemoteCloud::Now() const { return options.clock(); }

std::size_t RemoteCloud::QueuedWrites() const { return queue->Size(); }

std::optional<CloudUser> RemoteCloud::CurrentUser() const { return session.User(); }

// ---- the worker --------------------------------------------------------------

namespace {
// Measures how long ago the last exchange was, so it uses the steady clock, which does not jump
// when the device's time is changed. Token expiry uses options.clock instead.
std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
}  // namespace

HttpResponse RemoteCloud::Send(const std::string& method, const std::string& target, const std::string& body,
                               const std::string& bearer) {
    HttpResponse response = http.Send(method, target, body, bearer);
    // Any answer, even a refusal or a server fault, shows that the server can be reached.
    answered = response.Answered();
    lastExchange = SteadyMs();
    return response;
}

// Asks for the root without a token; the status does not matter, just whether an answer came.
void RemoteCloud::Probe() {
    const HttpResponse response = probeHttp.Send("GET", "/");
    answered = response.Answered();
    lastExchange = SteadyMs();
    if (response.Answered()) worker.RetryNow();   // waiting writes need not wait out their pause
}

// Returns the last known state without waiting. After a quiet period of PROBE_AFTER it also
// schedules a probe, whose result a later call will see.
bool RemoteCloud::Reachable() {
    // The order of the two tests matters: exchange sets the flag, so it must not run before the
    // time test has passed, or the flag would be set with no probe to clear it. A true from
    // exchange means that a probe is already on its way.
    if (SteadyMs() - lastExchange.load() >= PROBE_AFTER.count() && !probing.exchange(true)) {
        worker.Schedule({
            [this] {
                Probe();
                probing = false;
            },
            [this] { probing = false; },
        });
    }
    return answered;
}

// Sends a request with the user's ID token, renewing it beforehand when it is about to expire and
// once more if the server calls it invalid. The request is repeated at most once: a second 401
// goes back to the caller as it is.
HttpResponse RemoteCloud::AsUser(const std::string& method, const std::string& target, const std::string& body) {
    auto current = session.Get();
    if (!current) return NotSignedIn();
    // With an expiry of 1000 and the margin of 60, renewal starts at 940.
    if (Now() >= current->idExpiresAt - REFRESH_MARGIN_SECONDS) {
        const Renewal renewal = RenewSession();
        // Status 0 stands for no answer, so SendFront keeps the write instead of dropping it.
        if (renewal == Renewal::Unreachable) return HttpResponse{0, {}, "the session could not be renewed"};
        if (renewal == Renewal::SignedOut) return NotSignedIn();
        // Read again for the new token; a sign-out on another thread may have removed the session
        // meanwhile.
        current = session.Get();
        if (!current) return NotSignedIn();
    }
    HttpResponse response = Send(method, target, body, current->idToken);
    if (response.status == 401) {
        const std::string code = ErrorCode(response);
        if (code == "invalid-token") {
            const Renewal renewal = RenewSession();
            if (renewal == Renewal::Unreachable) return HttpResponse{0, {}, "the session could not be renewed"};
            if (renewal == Renewal::SignedOut || !(current = session.Get())) return NotSignedIn();
            response = Send(method, target, body, current->idToken);
        } else if (code == "user-deleted") {
            EndSession("the account no longer exists");
        }
    }
    return response;
}

// Trades the refresh token for a new ID token. SignedOut means that there is no session to go on
// with; Unreachable keeps the session, so that a later request can try again.
RemoteCloud::Renewal RemoteCloud::RenewSession() {
    const auto current = session.Get();
    if (!current) return Renewal::SignedOut;
    const HttpResponse response =
        Send("POST", "/v1/auth/refresh", nlohmann::json{{"refreshToken", current->refreshToken}}.dump());
    if (response.status == 200) {
        const auto answer = ParseJson(response.body);
        // An answer for another user must not replace this user's tokens.
        if (answer.is_object() && answer.value("uid", "") == current->uid) {
            SavedSession fresh = *current;
            fresh.displayName = answer.value("displayName", current->displayName);
            fresh.idToken = answer.value("idToken", "");
            fresh.refreshToken = answer.value("refreshToken", current->refreshToken);
            // The server gives a lifetime, turned here into a time on this device's clock. A
            // missing one counts as 0, so the token is renewed again before the next request.
            fresh.idExpiresAt = Now() + answer.value("expiresIn", std::int64_t{0});
            if (!fresh.idToken.empty()) return session.Renew(fresh) ? Renewal::Renewed : Renewal::SignedOut;
        }
        LOG_WARN("cloud: the server's answer to a session renewal is unusable");
        // An unreadable answer does not prove the session bad, so it is treated like a passing
        // failure.
        return Renewal::Unreachable;
    }
    // Of the failures, 401 alone ends the session; a 500 or a lost connection must not sign the
    // user out.
    if (response.status == 401) {
        EndSession(Describe(response));
        return Renewal::SignedOut;
    }
    LOG_WARN("cloud: the session could not be renewed now: {}", Describe(response));
    return Renewal::Unreachable;
}

void RemoteCloud::EndSession(const std::string& why) {
    LOG_WARN("cloud: signed out: {}", why);
    if (session.Forget()) CallStateChanged();
}

// Sends the oldest queued write and removes it after the answer, not before. If the app dies in
// between, the write is still queued and goes out again on a later run.
CloudWorker::Outcome RemoteCloud::SendFront() {
    const auto write = queue->Front();
    if (!write) return CloudWorker::Outcome::Done;
    const auto current = session.Get();
    // A write goes out with the current user's token, so one made by somebody else must not be
    // sent: it would land under the wrong user.
    if (!current || current->uid != write->uid) {
        LOG_WARN("cloud: a queued write to \"{}\" is dropped: its user is no longer signed in", write->path);
        queue->PopFront(write->seq);
        return CloudWorker::Outcome::Dropped;
    }
    queue->MakeDurable(write->seq);   // never sent unless it survives a power cut (see WriteQueue.h)
    std::string target = DbTarget(write->path);
    // A single value carries its kind in the query; raw JSON and removals go without it.
    if (write->op == QueuedWrite::Op::SetValue) target += "?kind=" + write->kind;
    const HttpResponse response =
        AsUser(write->op == QueuedWrite::Op::Remove ? "DELETE" : "PUT", target, write->Body());
    if (response.status == 200) {
        queue->PopFront(write->seq);
        return CloudWorker::Outcome::Done;
    }
    // A server fault says nothing about the write itself: it waits, however
    // long the fault lasts. Only a refusal the API calls final drops it.
    if (!Final(response)) {
        // Logged while the pause is still zero, so that a long outage does not add a line for each
        // later retry.
        if (worker.Pause().count() == 0) LOG_INFO("cloud: writes wait for the server: {}", Describe(response));
        return CloudWorker::Outcome::Later;
    }
    LOG_WARN("cloud: write to \"{}\" refused by the server and dropped: {}", write->path, Describe(response));
    queue->PopFront(write->seq);
    return CloudWorker::Outcome::Dropped;
}

// Works from the front whoever owns the write, because the order of the queue must hold. With
// writes of B, A, A and A signed in, B's is dropped by SendFront and both of A's are sent. Every
// round that does not return removes one write, so the loop ends; false means that some must wait.
bool RemoteCloud::SendWritesOf(const std::string& uid) {
    while (queue->HasWritesOf(uid)) {
        if (closing || SendFront() == CloudWorker::Outcome::Later) return false;
    }
    return true;
}

// Makes the session in a sign-in answer the current one. Without a user ID or either token it
// returns false and leaves the old session in place; a missing display name is accepted.
bool RemoteCloud::Adopt(const HttpResponse& response) {
    const auto answer = ParseJson(response.body);
    SavedSession fresh;
    if (answer.is_object()) {
        fresh.uid = answer.value("uid", "");
        fresh.displayName = answer.value("displayName", "");
        fresh.idToken = answer.value("idToken", "");
        fresh.refreshToken = answer.value("refreshToken", "");
        fresh.idExpiresAt = Now() + answer.value("expiresIn", std::int64_t{0});
    }
    if (fresh.uid.empty() || fresh.idToken.empty() || fresh.refreshToken.empty()) return false;
    // Stored before the state change is announced, so that listeners find the new user.
    session.Set(fresh);
    CallStateChanged();
    return true;
}

void RemoteCloud::SignIn(const std::string& target, const std::string& body, AuthCallback done) {
    // The present user's writes go first, while that user's token is still at hand: after the
    // switch, SendFront would drop them. If they cannot be sent, the sign-in fails and the present
    // session stays.
    if (const auto current = session.Get(); current && !SendWritesOf(current->uid)) {
        if (done) done(CloudError::Faulted("unavailable: the signed-in user's writes could not be sent yet"));
        return;
    }
    const HttpResponse response = Send("POST", target, body);
    if (response.status != 200) {
        if (done) done(CloudError::Faulted(Describe(response)));
        return;
    }
    // Done even without a callback, since the sign-in itself does not depend on one.
    const bool adopted = Adopt(response);
    if (!done) return;
    if (!adopted) done(CloudError::Faulted("internal: the server's session answer is unusable"));
    else done(AuthResult(session.User()));
}

// ---- database ------------------------------------------------------------------

void RemoteCloud::PostAsUser(const std::string& target, std::string body, std::function<void(const HttpResponse&)> done) {
    // Shared so that copying the task does not copy the body's text.
    auto shared = std::make_shared<std::string>(std::move(body));
    worker.Schedule({
        [this, target, shared, done] {
            // Without a session the caller gets status 0 with "not signed in", not the 401 that
            // AsUser would give.
            HttpResponse response = session.Get() ? AsUser("POST", target, *shared) : HttpResponse{0, {}, "not signed in"};
            PostCompletion(done, std::move(response));
        },
        [done] { PostCompletion(done, HttpResponse{0, {}, "the cloud client closed"}); },
    });
}

// Fetches the node and lays the user's own queued writes over it: if the server still holds 5 and
// a write of 7 is waiting, the result is 7. When the server cannot be read the result is a fault,
// even if queued writes exist for the path.
void RemoteCloud::Read(const std::string& path, ReadCallback done) {
    auto deliver = [done](ReadResult result) { PostCompletion(done, std::move(result)); };
    worker.Schedule({
        [this, path, deliver] {
            const HttpResponse response = AsUser("GET", DbTarget(path));
            // The body of a refusal is not parsed as data. A body of null is valid JSON and gives
            // an absent snapshot, not a fault.
            const auto node = response.status == 200 ? ParseJson(response.body)
                                                     : nlohmann::json(nlohmann::json::value_t::discarded);
            if (response.status == 200 && !node.is_discarded()) {
                std::vector<QueuedWrite> mine;
                // The queue is read after the answer has come, so writes made while the request
                // was under way are included.
                if (const auto current = session.Get()) mine = queue->WritesOf(current->uid);
                ReadResult result(JsonSnapshot::FromJson(OverlayWrites(node, path, mine), CloudPath::LastSegment(path)));
                worker.RetryNow();   // the server answers: waiting writes need not wait out their pause
                deliver(std::move(result));
            } else {
                deliver(CloudError::Faulted(response.status == 200 ? "internal: the server's answer is not JSON"
                                                                   : Describe(response)));
            }
        },
        [deliver] { deliver(CloudError::Faulted("unavailable: the cloud client closed")); },
    });
}

void RemoteCloud::Enqueue(QueuedWrite write) {
    const auto current = session.Get();
    if (!current) {
        LOG_WARN("cloud: write to \"{}\" dropped: no user is signed in", write.path);
        return;
    }
    // The owner is fixed when the write is made, so a later change of user cannot hand it to
    // another account.
    write.uid = current->uid;
    // Appended before the worker is told, so the worker finds the write when it looks.
    queue->Append(write);
    worker.Appended();
}

void RemoteCloud::Set(const std::string& path, const backend::Value& value) {
    // Unusable values are turned away here, before they enter the queue.
    if (auto write = QueuedWrite::SetValueOf(path, value)) return Enqueue(std::move(*write));
    LOG_WARN("cloud: write to \"{}\" dropped: a number that is not finite or text that is not UTF-8", path);
}

void RemoteCloud::SetRawJson(const std::string& path, std::string_view json) {
    if (auto write = QueuedWrite::SetRawOf(path, json)) return Enqueue(std::move(*write));
    LOG_WARN("cloud: write to \"{}\" ignored: not valid JSON", path);
}

void RemoteCloud::Remove(const std::string& path) { Enqueue(QueuedWrite::RemoveOf(path)); }

// Writes a value if the path has none yet. It is not queued, because the caller needs the server's
// decision: without an answer it faults and is not kept for later.
void RemoteCloud::Create(const std::string& path, const backend::Value& value, CreateCallback done) {
    auto deliver = [done](CreateResult result) { PostCompletion(done, std::move(result)); };
    const auto leaf = QueuedWrite::SetValueOf(path, value);
    if (!leaf) return deliver(CloudError::Faulted("invalid-value: not a finite number or UTF-8 text"));
    // The target and body are built now and captured by value, as the caller's path and value may
    // be gone when the task runs.
    worker.Schedule({
        [this, target = DbTarget(path) + "?kind=" + leaf->kind + "&ifAbsent=true", body = leaf->Body(), deliver] {
            const HttpResponse response = AsUser("PUT", target, body);
            // 200 means that the value was created; 409 gives false, meaning that it was not
            // created, which is a normal result and not a fault.
            if (response.status == 200) return deliver(true);
            if (response.status == 409) return deliver(false);
            deliver(CloudError::Faulted(Describe(response)));
        },
        [deliver] { deliver(CloudError::Faulted("unavailable: the cloud client closed")); },
    });
}

// ---- authentication -------------------------------------------------------------

void RemoteCloud::SignInAnonymously(AuthCallback done) {
    worker.Schedule({
        [this, done] { SignIn("/v1/auth/anonymous", "", done); },
        [done] { if (done) done(CloudError::Cancelled()); },
    });
}

void RemoteCloud::SignInWithCredential(const Credential& credential, AuthCallback done) {
    if (credential.provider != "game-services") {
        // The refusal is scheduled like a real sign-in, so it takes its turn among the worker's
        // tasks.
        worker.Schedule({
            [done] { if (done) done(CloudError::Faulted("invalid-credential: unknown sign-in provider")); },
            [done] { if (done) done(CloudError::Cancelled()); },
        });
        return;
    }
    const std::string body = nlohmann::json{{"code", credential.secret}}.dump();
    worker.Schedule({
        [this, body, done] { SignIn("/v1/auth/credential", body, done); },
        [done] { if (done) done(CloudError::Cancelled()); },
    });
}

void RemoteCloud::LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) {
    const std::string uid = user.userId;
    const std::string body = nlohmann::json{{"code", credential.secret}}.dump();
    const bool known = credential.provider == "game-services";
    worker.Schedule({
        [this, uid, body, known, done] {
            // The inner function gives its several exits one result, so the callback is called in
            // one place.
            const AuthResult result = [&]() -> AuthResult {
                const auto current = session.Get();
                // Checked when the task runs, not when the call is made, because the session may
                // have changed while the task waited.
                if (!current || current->uid != uid) {
                    return CloudError::Faulted("unauthenticated: that user is not signed in on this device");
                }
                if (!known) return CloudError::Faulted("invalid-credential: unknown sign-in provider");
                const HttpResponse response = AsUser("POST", "/v1/auth/link", body);
                const auto answer = ParseJson(response.body);
                if (response.status != 200 || !answer.is_object()) return CloudError::Faulted(Describe(response));
                session.SetDisplayName(uid, answer.value("displayName", ""));
                CallStateChanged();
                return session.User();
            }();
            if (done) done(result);
        },
        [done] { if (done) done(CloudError::Cancelled()); },
    });
}

// Sends the user's writes, deletes the account on the server, then forgets the session. A failure
// on the way stops the remaining steps.
void RemoteCloud::DeleteUser(const CloudUser& user, AuthCallback done) {
    const std::string uid = user.userId;
    worker.Schedule({
        [this, uid, done] {
            const AuthResult result = [&]() -> AuthResult {
                const auto current = session.Get();
                if (!current || current->uid != uid) {
                    return CloudError::Faulted("unauthenticated: that user is not signed in on this device");
                }
                // Must come before the deletion, as the writes need an account that still exists.
                if (!SendWritesOf(uid)) {
                    return CloudError::Faulted("unavailable: the writes queued before the deletion could not be sent yet");
                }
                const HttpResponse response = AsUser("DELETE", "/v1/auth/user");
                // An account that is already gone counts as success, for example when an earlier
                // deletion went through but its answer was lost.
                if (response.status != 200 && ErrorCode(response) != "user-deleted") {
                    return CloudError::Faulted(Describe(response));
                }
                if (session.Forget()) CallStateChanged();
                // The empty optional reports success with no user signed in.
                return std::optional<CloudUser>();
            }();
            if (done) done(result);
        },
        [done] { if (done) done(CloudError::Cancelled()); },
    });
}

void RemoteCloud::SignOut() {
    // Takes effect on the caller's thread without a request to the server; listeners are told when
    // Forget returns true.
    if (session.Forget()) CallStateChanged();
}
