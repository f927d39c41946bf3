/*
 * Runs the cloud inside the game's process: a backend service over a SQLite tree in the data
 * folder. Set, SetRawJson and Remove only append to a queue, each write stamped with its user;
 * ApplyFront later applies the oldest, called by the worker, a sign-in, a sign-out, a deletion or
 * the destructor. Reads, creates and auth calls run on the calling thread, and a read lays the
 * user's queued writes over the tree. Calls that need a token go through AsUser, which renews the
 * session when needed. Results reach the game through PostCompletion, and the mutex applying lets
 * one thread at a time work on the queue's front.
 */
#include "platform/cloud/EmbeddedCloud.h"

#include <chrono>
#include <filesystem>

#include "backend/api/CloudService.h"
#include "backend/api/Seed.h"
#include "backend/auth/Accounts.h"
#include "backend/store/TreeStore.h"
#include "engine/core/Json.h"
#include "engine/core/Log.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
constexpr long long REFRESH_MARGIN_SECONDS = 60;   // trade the ID token a little before it runs out
constexpr int STORE_FAILURES_BEFORE_DROP = 3;       // a failed commit may pass (a full disk); three in a row will not
constexpr std::chrono::milliseconds FIRST_RETRY{50};
constexpr std::chrono::milliseconds LONGEST_RETRY{5000};

// Wall-clock time, because the expiry is stored in the session file and compared again after a
// restart, when a steady clock could have started over.
long long Now() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

// The code comes first, followed by ": ", which is the form CloudError::Code takes apart.
std::string Describe(const backend::ApiError& error) { return error.code + ": " + error.message; }

// Reads one of the first-run documents: a JSON object, or none and why.
std::optional<nlohmann::json> ReadDocument(const std::string& file, std::string& error) {
    const auto text = DeviceFiles::Read(file);
    if (!text) {
        error = "cannot read " + file;
        return std::nullopt;
    }
    std::string why;
    auto json = ParseJson(*text, &why);
    if (!json.is_object()) {
        error = file + " is not a JSON object" + (why.empty() ? "" : ": " + why);
        return std::nullopt;
    }
    return json;
}

// The configuration and the new-player template, both or neither, when the
// tree has no configuration yet (the first run on this device).
bool SeedOnFirstRun(backend::TreeStore& store, const std::string& assetsCloudDir, std::string& error) {
    auto existing = store.Read("game-variables");
    if (!existing) {
        error = std::string("cannot read the embedded cloud: ") + backend::ToString(existing.Error());
        return false;
    }
    // Null means the node is absent. Once a configuration exists, later launches leave the tree
    // alone, even if the asset files have changed.
    if (!existing->is_null()) return true;
    const auto config = ReadDocument(assetsCloudDir + "/game-variables.json", error);
    // The second file is read only when the first was good, so error keeps the first reason. Both
    // are checked before anything is written, so a bad asset leaves the tree unseeded and the next
    // launch tries again.
    const auto newUser = config ? ReadDocument(assetsCloudDir + "/new-user-setup.json", error) : std::nullopt;
    if (!config || !newUser) return false;
    if (const char* half = backend::MissingTemplateHalf(*newUser)) {
        error = assetsCloudDir + "/new-user-setup.json needs a non-empty object \"" + half + "\"";
        return false;
    }
    auto written = backend::WriteSeed(store, *config, *newUser);
    if (!written) {
        error = std::string("cannot write the first-run documents: ") + backend::ToString(written.Error());
        return false;
    }
    LOG_INFO("cloud: embedded cloud seeded from {}", assetsCloudDir);
    return true;
}

}  // namespace

std::string EmbeddedCloud::GameServicesKeyFile(const std::string& dataDir) { return dataDir + "/gameservices-key"; }

// Each step needs the ones before it. The folder lock comes before the keys, the tree and the
// queue, so a second copy of the game stops before it touches any of them. On an early return the
// lock is released with its unique_ptr; a store that was opened is closed first.
std::unique_ptr<EmbeddedCloud> EmbeddedCloud::Open(const std::string& dataDir, const std::string& assetsCloudDir,
                                                   std::string& error, bool* inUse) {
    if (!DeviceFiles::EnsureFolder(dataDir, error)) return nullptr;
    bool busy = false;
    auto lock = DeviceFiles::FolderLock::Take(dataDir + "/cloud.lock", busy, error);
    // Set before the check below, so the caller can tell a folder in use from any other failure.
    if (inUse) *inUse = busy;
    if (!lock) return nullptr;
    auto secret = DeviceFiles::LoadOrCreateKey(dataDir + "/cloud-secret", error);
    if (!secret) return nullptr;
    auto providerKey = DeviceFiles::LoadOrCreateKey(GameServicesKeyFile(dataDir), error);
    if (!providerKey) return nullptr;
    auto store = backend::OpenTreeStore("sqlite:" + dataDir + "/cloud.db");
    if (!store) {
        error = std::string("cannot open the embedded cloud in ") + dataDir + ": " + backend::ToString(store.Error());
        return nullptr;
    }
    if (!SeedOnFirstRun(**store, assetsCloudDir, error)) {
        (*store)->Close();
        return nullptr;
    }
    auto queue = WriteQueue::Open(dataDir + "/cloud-queue.db", error);
    if (!queue) {
        (*store)->Close();
        return nullptr;
    }
    return std::unique_ptr<EmbeddedCloud>(new EmbeddedCloud(dataDir, std::move(lock), std::move(*store),
                                                            std::move(*secret), std::move(*providerKey),
                                                            std::move(queue)));
}

EmbeddedCloud::EmbeddedCloud(std::string dataDir, std::unique_ptr<DeviceFiles::FolderLock> lockIn,
                             std::unique_ptr<backend::TreeStore> storeIn, std::string secret,
                             std::string providerKey, std::unique_ptr<WriteQueue> queueIn)
    : lock(std::move(lockIn)),
      store(std::move(storeIn)),
      accounts(std::make_unique<backend::Accounts>(*store, secret, std::move(providerKey))),
      service(std::make_unique<backend::CloudService>(*store, *accounts)),
      session(dataDir + "/cloud-session.json"),
      queue(std::move(queueIn)),
      worker(*queue, {.applyFront =
                          [this] {
                              // ApplyFront takes no lock itself. ApplyWritesOf and
                              // ApplyQueuedWrites hold the same mutex, so a write is not applied
                              // on two threads at once, and none overtakes an older one. No
                              // checkpoint is given, so this worker never runs one.
                              std::lock_guard turn(applying);
                              return ApplyFront();
                          },
                      .firstRetry = FIRST_RETRY,
                      .longestRetry = LONGEST_RETRY}) {}

EmbeddedCloud::~EmbeddedCloud() {
    // The worker is joined first, so the last attempt below has the queue to itself. The service
    // and the accounts were built on the store, so they go before it is closed.
    worker.Stop();
    // Stops at the first write that has to wait; that one and those behind it stay in the queue's
    // file.
    if (!ApplyQueuedWrites()) LOG_WARN("cloud: {} writes wait for the next launch", queue->Size());
    service.reset();
    accounts.reset();
    store->Close();
}

std::size_t EmbeddedCloud::QueuedWrites() const { return queue->Size(); }

template <typename Call>
auto EmbeddedCloud::AsUser(Call&& call) {
    // Runs call with the current ID token and repeats it at most once, after a renewal. With no
    // session it still runs, with an empty token, and the service's answer is passed on.
    auto current = session.Get();
    // With an expiry of 1000, renewal starts at 940. If it fails, the call goes ahead with the
    // token already in hand, which may still be good for the rest of the margin.
    if (current && Now() >= current->idExpiresAt - REFRESH_MARGIN_SECONDS && RefreshSession()) current = session.Get();
    auto result = call(current ? current->idToken : std::string());
    if (!result && current) {
        const std::string& code = result.Error().code;
        if (code == "invalid-token" && RefreshSession()) result = call(session.Get()->idToken);
        else if (code == "user-deleted") SignedOutBy(result.Error());
    }
    return result;
}

bool EmbeddedCloud::RefreshSession() {
    // Returns true only when a renewed session was stored. A 401 means the refresh token itself
    // was refused, so the player is signed out; any other failure keeps the session for a later
    // attempt.
    const auto current = session.Get();
    if (!current) return false;
    auto fresh = service->Refresh(current->refreshToken);
    if (fresh) {
        // Renew, not Set: a sign-out on the other thread meanwhile stays a sign-out.
        return session.Renew(SavedSession{fresh->user.uid, fresh->user.displayName, fresh->idToken,
                                          fresh->refreshToken, Now() + fresh->expiresIn});
    }
    if (fresh.Error().status == 401) SignedOutBy(fresh.Error());
    else LOG_WARN("cloud: the session could not be renewed: {}", Describe(fresh.Error()));
    return false;
}

template <typename Call>
void EmbeddedCloud::SignIn(Call&& call, AuthCallback done) {
    // The current user's writes go first, since ApplyFront drops a write whose user is no longer
    // the signed-in one. If one has to wait, the sign-in is refused and the old session stays.
    if (const auto current = session.Get(); current && !ApplyWritesOf(current->uid)) {
        return Finish(std::move(done), CloudError::Faulted("unavailable: the signed-in user's writes could not be applied yet"));
    }
    auto fresh = call();
    // A failed sign-in leaves the current session untouched, because Set comes only after this
    // check.
    if (!fresh) return Finish(std::move(done), CloudError::Faulted(Describe(fresh.Error())));
    session.Set(SavedSession{fresh->user.uid, fresh->user.displayName, fresh->idToken, fresh->refreshToken,
                             Now() + fresh->expiresIn});
    CallStateChanged();
    Finish(std::move(done), AuthResult(session.User()));
}

void EmbeddedCloud::SignedOutBy(const backend::ApiError& error) {
    LOG_WARN("cloud: signed out: {}", Describe(error));
    // Forget returns true only to the call that ended the session, so two threads that meet the
    // same refusal announce the sign-out once.
    if (session.Forget()) CallStateChanged();
}

void EmbeddedCloud::Finish(AuthCallback done, AuthResult result) { PostCompletion(std::move(done), std::move(result)); }

// ---- the queue of writes -------------------------------------------------------

CloudWorker::Outcome EmbeddedCloud::ApplyFront() {
    // The caller must hold applying. Done and Dropped take the write off the queue, while Later
    // leaves it at the front, so the writes behind it wait and their order is kept.
    const auto write = queue->Front();
    if (!write) return CloudWorker::Outcome::Done;
    const auto current = session.Get();
    // A write can only be sent with its own user's token, so one left by another user cannot be
    // applied and must not block the queue.
    if (!current || current->uid != write->uid) {
        LOG_WARN("cloud: a queued write to \"{}\" is dropped: its user is no longer signed in", write->path);
        queue->PopFront(write->seq);
        return CloudWorker::Outcome::Dropped;
    }
    queue->MakeDurable(write->seq);   // see WriteQueue.h: never applied unless it survives a power cut
    auto done = AsUser([&](const std::string& token) -> backend::ApiResult<backend::Done> {
        switch (write->op) {
            case QueuedWrite::Op::SetValue: return service->SetValue(token, write->path, write->Leaf());
            case QueuedWrite::Op::SetRaw: return service->SetRaw(token, write->path, write->value);
            // Leaves the switch for the return below it, which also gives the lambda a result on
            // each path.
            case QueuedWrite::Op::Remove: break;
        }
        return service->Remove(token, write->path);
    });
    if (done) {
        storeFailures = 0;
        // Popped only after the service has stored it. A crash in between applies the same write
        // again at the next launch, which ends in the same state, because each operation sets or
        // clears its node outright.
        queue->PopFront(write->seq);
        return CloudWorker::Outcome::Done;
    }
    const int status = done.Error().status;
    // A 503 waits however often it comes and is not counted. Any other 5xx is counted: the first
    // and second failures wait (1 < 3, 2 < 3), and the third drops the write so that the rest can
    // move on. A 4xx is dropped at once, as a repeat would be refused again.
    if (status == 503 || (status >= 500 && ++storeFailures < STORE_FAILURES_BEFORE_DROP)) {
        LOG_WARN("cloud: a write to \"{}\" waits: {}", write->path, Describe(done.Error()));
        return CloudWorker::Outcome::Later;
    }
    storeFailures = 0;
    LOG_WARN("cloud: write to \"{}\" refused: {}", write->path, Describe(done.Error()));
    queue->PopFront(write->seq);
    return CloudWorker::Outcome::Dropped;
}

bool EmbeddedCloud::ApplyWritesOf(const std::string& uid) {
    std::lock_guard turn(applying);
    // Older writes of other users may stand in front and are dropped on the way. Each pass that is
    // not Later removes the front write, so the loop comes to an end.
    while (queue->HasWritesOf(uid)) {
        if (ApplyFront() == CloudWorker::Outcome::Later) return false;
    }
    return true;
}

// The same for the whole queue, whoever the writes belong to; false means that some are still
// waiting.
bool EmbeddedCloud::ApplyQueuedWrites() {
    std::lock_guard turn(applying);
    while (queue->Size() > 0) {
        if (ApplyFront() == CloudWorker::Outcome::Later) return false;
    }
    return true;
}

// The write is empty when its value could not be encoded, which is why the path for the log comes
// separately. Nothing is reported to the caller: a write that cannot be queued is logged and gone.
void EmbeddedCloud::Enqueue(std::optional<QueuedWrite> write, const std::string& path) {
    if (!write) {
        LOG_WARN("cloud: write to \"{}\" ignored: not valid JSON, a number that is not finite or text that is not UTF-8",
                 path);
        return;
    }
    const auto current = session.Get();
    if (!current) {
        LOG_WARN("cloud: write to \"{}\" dropped: no user is signed in", path);
        return;
    }
    // The user is fixed when the write is made, not when it is applied, so a later sign-in cannot
    // send it under another account.
    write->uid = current->uid;
    // Appended before the worker is woken, or it could find the queue empty and go back to sleep.
    queue->Append(*write);
    worker.Appended();
}

// ---- the database ----------------------------------------------------------------

void EmbeddedCloud::Read(const std::string& path, ReadCallback done) {
    // The queue first, then the tree: a write applied in between is then in
    // both, and laying it over again changes nothing.
    std::vector<QueuedWrite> mine;
    // Only the current user's writes are laid over the tree, as those of anyone else would be
    // dropped. If the tree holds 5 and a queued write sets 7, the read gives 7.
    if (const auto current = session.Get()) mine = queue->WritesOf(current->uid);
    auto node = AsUser([&](const std::string& token) { return service->Read(token, path); });
    ReadResult result = node ? ReadResult(JsonSnapshot::FromJson(OverlayWrites(std::move(*node), path, mine),
                                                                 CloudPath::LastSegment(path)))
                             : ReadResult(CloudError::Faulted(Describe(node.Error())));
    // The result is ready here but is still posted, which keeps the promise that done runs on the
    // main thread after Read has returned.
    PostCompletion(std::move(done), std::move(result));
}

void EmbeddedCloud::Set(const std::string& path, const backend::Value& value) {
    Enqueue(QueuedWrite::SetValueOf(path, value), path);
}

void EmbeddedCloud::SetRawJson(const std::string& path, std::string_view json) {
    Enqueue(QueuedWrite::SetRawOf(path, json), path);
}

void EmbeddedCloud::Remove(const std::string& path) { Enqueue(QueuedWrite::RemoveOf(path), path); }

void EmbeddedCloud::Create(const std::string& path, const backend::Value& value, CreateCallback done) {
    // Goes straight to the service and not through the queue, since only the tree can tell whether
    // the node is free.
    auto created = AsUser([&](const std::string& token) { return service->Create(token, path, value); });
    // A node that is already taken is a proper answer, completed with false; other refusals are
    // faults.
    CreateResult result = created ? CreateResult(true)
                          : created.Error().code == "already-exists" ? CreateResult(false)
                                                                     : CreateResult(CloudError::Faulted(Describe(created.Error())));
    PostCompletion(std::move(done), std::move(result));
}

std::optional<CloudUser> EmbeddedCloud::CurrentUser() const { return session.User(); }

void EmbeddedCloud::SignInAnonymously(AuthCallback done) {
    SignIn([&] { return service->SignInAnonymously(); }, std::move(done));
}

void EmbeddedCloud::SignInWithCredential(const Credential& credential, AuthCallback done) {
    // Checked before SignIn, so an unknown provider does not set off the applying of queued
    // writes.
    if (credential.provider != "game-services") {
        return Finish(std::move(done), CloudError::Faulted("invalid-credential: unknown sign-in provider"));
    }
    SignIn([&] { return service->SignInWithCredential(credential.secret); }, std::move(done));
}

void EmbeddedCloud::LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) {
    // The caller's CloudUser may be older than the session, so its id is compared with the user
    // signed in now.
    const auto current = session.Get();
    if (!current || current->uid != user.userId) {
        return Finish(std::move(done), CloudError::Faulted("unauthenticated: that user is not signed in on this device"));
    }
    if (credential.provider != "game-services") {
        return Finish(std::move(done), CloudError::Faulted("invalid-credential: unknown sign-in provider"));
    }
    auto linked = AsUser([&](const std::string& token) { return service->Link(token, credential.secret); });
    if (!linked) return Finish(std::move(done), CloudError::Faulted(Describe(linked.Error())));
    // Linking keeps the tokens and stores only the name. A name that is not empty is what makes
    // SavedSession::User report the user as linked and no longer anonymous.
    session.SetDisplayName(linked->uid, linked->displayName);
    CallStateChanged();
    Finish(std::move(done), AuthResult(session.User()));
}

void EmbeddedCloud::DeleteUser(const CloudUser& user, AuthCallback done) {
    const auto current = session.Get();
    if (!current || current->uid != user.userId) {
        return Finish(std::move(done), CloudError::Faulted("unauthenticated: that user is not signed in on this device"));
    }
    // Writes made before the deletion are applied while the account still exists, so none of them
    // is left for a user who is gone. If one has to wait, nothing is deleted and the player may
    // try again.
    if (!ApplyWritesOf(user.userId)) {
        return Finish(std::move(done), CloudError::Faulted("unavailable: the writes made before the deletion could not be applied yet"));
    }
    auto deleted = AsUser([&](const std::string& token) { return service->DeleteUser(token); });
    if (!deleted) return Finish(std::move(done), CloudError::Faulted(Describe(deleted.Error())));
    // The session goes only after the service has confirmed the deletion, so a refusal leaves the
    // player signed in.
    if (session.Forget()) CallStateChanged();
    // Completed with no user, which sets a finished deletion apart from a fault.
    Finish(std::move(done), AuthResult(std::nullopt));
}

void EmbeddedCloud::SignOut() {
    const auto current = session.Get();
    // Runs before Forget because ApplyFront needs the session's token. Writes that still have to
    // wait do not hold up the sign-out; ApplyFront drops them when it meets them without their
    // user signed in.
    if (current && !ApplyWritesOf(current->uid)) LOG_WARN("cloud: signed out with writes that could not be applied");
    if (session.Forget()) CallStateChanged();
}
