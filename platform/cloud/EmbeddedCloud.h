#pragma once
// The cloud inside the game: the server's own tree store, accounts and
// access rules (backend::CloudService) on a SQLite file in the data folder,
// with no sockets. Every call goes through CloudService with the signed-in
// user's ID token, so the same rules refuse the same requests as on
// scratch-cloud. On first run (no "game-variables" in the tree) the
// configuration and the new-player template are written from assets/cloud.
//
// Threads: call everything from the main thread (CurrentUser() from any).
// Work is done at once, on the caller's thread; a write is durable when
// Set returns. Completions never run inside the call that started them:
// read and auth completions alike are posted with MainThread::Post, so they
// run on the main thread at its next drain, in call order. OnStateChanged
// is raised on the caller's thread, before the completion is posted.
//
// Files in the data folder:
//   cloud.db             the tree (accounts under "_accounts")
//   cloud-session.json   the signed-in session (0600)
//   cloud-secret         the token signing secret, random, made on first run (0600)
//   gameservices-key     the game-services provider key, random, made on first run (0600);
//                        the sandbox game-services sign-in issues codes with it
#include <memory>
#include <optional>
#include <string>

#include "platform/cloud/AuthService.h"
#include "platform/cloud/CloudDatabase.h"
#include "platform/cloud/CloudSession.h"

namespace backend {
class TreeStore;
class Accounts;
class CloudService;
struct ApiError;
}  // namespace backend

class EmbeddedCloud final : public CloudDatabase, public AuthService {
public:
    // Null (and error) when the data folder, a key or the database cannot be
    // opened, or the first-run documents in assetsCloudDir are unusable.
    static std::unique_ptr<EmbeddedCloud> Open(const std::string& dataDir, const std::string& assetsCloudDir,
                                               std::string& error);
    ~EmbeddedCloud() override;

    static std::string GameServicesKeyFile(const std::string& dataDir);  // where the provider key lives

    // CloudDatabase
    void Read(const std::string& path, ReadCallback done) override;
    void Set(const std::string& path, const CloudValue& value) override;
    void SetRawJson(const std::string& path, std::string_view json) override;
    void Remove(const std::string& path) override;

    // AuthService
    std::optional<CloudUser> CurrentUser() const override;
    void SignInAnonymously(AuthCallback done) override;
    void SignInWithCredential(const Credential& credential, AuthCallback done) override;
    void LinkWithCredential(const CloudUser& user, const Credential& credential, AuthCallback done) override;
    void DeleteUser(const CloudUser& user, AuthCallback done) override;
    void SignOut() override;

private:
    EmbeddedCloud(std::string dataDir, std::unique_ptr<backend::TreeStore> store, std::string secret,
                  std::string providerKey);

    template <typename Call>
    auto AsUser(Call&& call);   // runs call(idToken), refreshing the session first or on invalid-token
    bool RefreshSession();      // false: no session, or it is no longer good (then signed out)
    void Adopt(const std::string& uid, const std::string& displayName, const std::string& idToken,
               const std::string& refreshToken, long long expiresIn);
    void SignedOutBy(const backend::ApiError& error);   // a refusal that ends the session
    void Finish(AuthCallback done, AuthResult result);  // posts the completion

    std::unique_ptr<backend::TreeStore> store;
    std::unique_ptr<backend::Accounts> accounts;
    std::unique_ptr<backend::CloudService> service;
    CloudSession session;
};
