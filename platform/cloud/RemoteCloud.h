#pragma once
// The cloud on a scratch-cloud server: its REST API over HTTP+JSON, every
// call made by one worker thread of this client (CloudWorker).
//
// Writes are fire-and-forget and never lost to the network: Set, SetRawJson
// and Remove first append the write to a queue on the device (WriteQueue)
// and return; the worker sends the queue in order. A write the server
// cannot take now (no connection, any 5xx, 408, 429) stays at the front and
// is retried with a growing pause, also after the app restarts; one the
// server refuses for good (any other 4xx) is dropped with a log line, so one
// bad write never holds up the rest. A read answers what the server holds
// with this device's waiting writes laid over it, so the device sees its
// own writes at once, sent or not.
//
// Threads: call from the main thread (CurrentUser() from any). Read
// completions are posted to the main thread (MainThread::Post). Auth
// completions and OnStateChanged run on the worker thread, as the
// interface allows; a handler posts what it does to the game.
//
// Before the signed-in user changes (sign-in, deletion) the worker sends
// that user's waiting writes; a removal queued before DeleteUser reaches
// the server before the account goes, while its token is still good.
// If they cannot be sent, the auth call is faulted and nothing changes.
//
// Files in the data folder, per server (NAME = cloud-remote-<hash of the URL>):
//   NAME-session.json   the signed-in session (0600), and its copy NAME-session.json.backup
//   NAME-queue.db       the waiting writes (with its -wal and -shm)
//   NAME.lock           held (flock) while a process has this cloud open
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/CloudWorker.h"
#include "platform/cloud/WriteQueue.h"
#include "platform/http/HttpClient.h"

class RemoteCloud final : public CloudDatabase, public AuthService {
public:
    struct Options {
        std::function<std::int64_t()> clock;              // unix seconds, for token expiry; backend::SystemClock() when empty
        std::chrono::milliseconds firstRetry{250};        // pause after the first failed send; doubles each time
        std::chrono::milliseconds longestRetry{30000};    // the longest pause between sends
        HttpOptions http;
    };

    // Null (and error) when baseUrl is not "http(s)://host[:port]" or the
    // data folder cannot hold the session and queue; and (with *inUse set)
    // while another process has this server's cloud of the folder open, as
    // two copies of the game would send their balances over each other's.
    // Needs no network.
    static std::unique_ptr<RemoteCloud> Open(const std::string& dataDir, const std::string& baseUrl,
                                             std::string& error, Options options, bool* inUse = nullptr);
    static std::unique_ptr<RemoteCloud> Open(const std::string& dataDir, const std::string& baseUrl,
                                             std::string& error) {
        return Open(dataDir, baseUrl, error, Options{});
    }
    ~RemoteCloud() override;   // stops the worker; waiting writes stay queued on the device

    static std::string FilePrefix(const std::string& dataDir, const std::string& baseUrl);  // dataDir + "/cloud-remote-<hash>"

    std::size_t QueuedWrites() const;   // writes this device has not yet had taken by the server
    // Whether the server answered the last exchange with it (any HTTP
    // answer counts); at once, from any thread. When that exchange is older
    // than PROBE_AFTER, it also has the worker ask the server again, with
    // a short bound (PROBE_TIMEOUT), so a check every few seconds follows
    // the server while nothing else is sent.
    bool Reachable();
    static constexpr std::chrono::milliseconds PROBE_AFTER{2000};
    static constexpr std::chrono::milliseconds PROBE_TIMEOUT{2000};

    // Posts body to target (a path of this server's API) as the signed-in
    // user, on the worker in order with the writes; done gets the answer on
    // the main thread (status 0 when there was none, or nobody is signed in
    // and the server was not asked). Nothing is queued on the device: the
    // caller keeps what it sends until the answer says it was taken.
    void PostAsUser(const std::string& target, std::string body, std::function<void(const HttpResponse&)> done);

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
    enum class Renewal { Renewed, SignedOut, Unreachable };

    RemoteCloud(std::string baseUrl, std::string prefix, std::unique_ptr<DeviceFiles::FolderLock> lock,
                std::unique_ptr<WriteQueue> queue, Options options);

    void Enqueue(QueuedWrite write);

    // Worker only.
    HttpResponse Send(const std::string& method, const std::string& target, const std::string& body = {},
                      const std::string& bearer = {});   // http.Send, noting whether the server answered
    void Probe();                                 // one bounded request to see whether the server answers
    HttpResponse AsUser(const std::string& method, const std::string& target, const std::string& body = {});
    Renewal RenewSession();
    void EndSession(const std::string& why);
    CloudWorker::Outcome SendFront();
    bool SendWritesOf(const std::string& uid);    // true when none of that user's writes is left waiting
    void SignIn(const std::string& target, const std::string& body, AuthCallback done);
    bool Adopt(const HttpResponse& response);     // a session answer becomes the current session; false when unusable
    std::int64_t Now() const;

    std::unique_ptr<DeviceFiles::FolderLock> lock;   // first: released after everything below is closed
    const std::string baseUrl;
    Options options;
    CloudSession session;
    std::unique_ptr<WriteQueue> queue;
    HttpClient http;

    HttpClient probeHttp;                         // the probe's own client, with PROBE_TIMEOUT bounds
    std::atomic<bool> answered{true};             // the last exchange got an HTTP answer
    std::atomic<bool> probing{false};             // a probe is scheduled or running
    std::atomic<std::int64_t> lastExchange{0};    // steady-clock milliseconds of the last exchange

    std::atomic<bool> closing{false};             // set first by the destructor: long sends stop early
    CloudWorker worker;                           // last: starts once everything above is ready
};
