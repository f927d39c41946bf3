#pragma once
// The cloud inside the game: the server's own tree store, accounts and
// access rules (backend::CloudService) on a SQLite file in the data folder,
// with no sockets. Every call goes through CloudService with the signed-in
// user's ID token, so the same rules refuse the same requests as on
// scratch-cloud. On first run (no "game-variables" in the tree) the
// configuration and the new-player template are written from assets/cloud.
//
// Writes never make the game wait for the disk: Set, SetRawJson and
// Remove append the write to a queue on the device (WriteQueue: it
// survives the app being killed once the call returns) and the cloud's
// worker thread (CloudWorker) applies the queue to the tree, in order, as
// the user who wrote it. A refused write is dropped with a log line. While
// the store is unavailable the front write waits, tried again after a
// growing pause (a commit that fails three times in a row is dropped).
// Reads are answered at once from the tree with the writes still queued
// laid over it, so a read always sees the device's own writes. Closing the
// cloud (the destructor) applies what is still queued first; what cannot be
// applied then is applied on the next launch.
//
// Threads: call everything from the main thread (CurrentUser() from any).
// Reads and auth calls do their work on the caller's thread; their
// completions never run inside the call that started them: they are
// posted with MainThread::Post, so they run on the main thread at its
// next drain, in call order. OnStateChanged is raised on the caller's
// thread, before the completion is posted (or on the worker, when applying
// a write finds that the stored session is no longer good). Before the
// signed-in user changes (sign-in, sign-out, deletion) that user's queued
// writes are applied on the caller's thread, taking turns with the worker,
// so every write lands as the user who made it.
//
// Files in the data folder:
//   cloud.db             the tree (accounts under "_accounts")
//   cloud-queue.db       the writes not yet applied (with its -wal and -shm)
//   cloud-session.json   the signed-in session (0600), and its copy cloud-session.json.backup
//   cloud.lock           held (flock) while a process has this cloud open
//   cloud-secret         the token signing secret, random, made on first run (0600)
//   gameservices-key     the game-services provider key, random, made on first run (0600);
//                        the sandbox game-services sign-in issues codes with it
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/CloudWorker.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/WriteQueue.h"

namespace backend {
class TreeStore;
class Accounts;
class CloudService;
struct ApiError;
}  // namespace backend

class EmbeddedCloud final : public CloudDatabase, public AuthService {
public:
    // Null (and error) when the data folder, a key or the database cannot be
    // opened, or the first-run documents in assetsCloudDir are unusable; and
    // (with *inUse set) while another process has the folder's cloud open.
    static std::unique_ptr<EmbeddedCloud> Open(const std::string& dataDir, const std::string& assetsCloudDir,
                                               std::string& error, bool* inUse = nullptr);
    ~EmbeddedCloud() override;

    static std::string GameServicesKeyFile(const std::string& dataDir);  // where the provider key lives

    std::size_t QueuedWrites() const;   // writes made but not yet applied to the tree
    bool ApplyQueuedWrites();           // applies them now, on this thread; false when some must wait (store failing)

    // CloudDatabase
    void Read(const std::string& path, ReadCallback done) override;
    void Set(const std::string& path, const backend::Value& value) override;
    void SetRawJson(const std::string& path, std::string_view json) override;
    void Remove(const std::string& path) override;
    void Create(const std::string& path, const backend::Value& value, CreateCallback done) override;

    // AuthService
    std::optional<CloudUser> CurrentUser() const override;
    void SignInAnonymously(AuthCallback done) override;
    void SignInWithCredential(const Credential& credential, AuthCallback done) override;
    void LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) override;
    void DeleteUser(const CloudUser& user, AuthCallback done) override;
    void SignOut() override;

private:
    EmbeddedCloud(std::string dataDir, std::unique_ptr<DeviceFiles::FolderLock> lock,
                  std::unique_ptr<backend::TreeStore> store, std::string secret, std::string providerKey,
                  std::unique_ptr<WriteQueue> queue);

    template <typename Call>
    auto AsUser(Call&& call);   // runs call(idToken), refreshing the session first or on invalid-token
    bool RefreshSession();      // false: no session, or it is no longer good (then signed out)
    template <typename Call>
    void SignIn(Call&& call, AuthCallback done);   // applies the current user's writes, then call()'s session becomes current
    void SignedOutBy(const backend::ApiError& error);   // a refusal that ends the session
    void Finish(AuthCallback done, AuthResult result);  // posts the completion
    void Enqueue(std::optional<QueuedWrite> write, const std::string& path);

    CloudWorker::Outcome ApplyFront();           // the oldest queued write; holds `applying`
    bool ApplyWritesOf(const std::string& uid);  // true when none of that user's writes is left

    std::unique_ptr<DeviceFiles::FolderLock> lock;   // first: released after everything below is closed
    std::unique_ptr<backend::TreeStore> store;
    std::unique_ptr<backend::Accounts> accounts;
    std::unique_ptr<backend::CloudService> service;
    CloudSession session;
    std::unique_ptr<WriteQueue> queue;

    std::mutex applying;                         // one thread applies queued writes at a time: their order holds
    int storeFailures = 0;                       // for the front write; guarded by `applying`
    CloudWorker worker;                          // last: starts once everything above is ready
};
