#include "backend/auth/Accounts.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <cctype>

namespace backend {
namespace {
constexpr auto KNOWN_FOR = std::chrono::seconds(2);
constexpr std::size_t MAX_KNOWN = 100000;

constexpr size_t UID_LENGTH = 28;

std::string NewUid() {
    static constexpr char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string uid(UID_LENGTH, '\0');
    for (auto& c : uid) c = ALPHABET[randombytes_uniform(sizeof ALPHABET - 1)];
    return uid;
}

// Only uids of our own alphabet reach a store path, whatever a token claims.
bool PlausibleUid(std::string_view uid) {
    if (uid.size() != UID_LENGTH) return false;
    for (unsigned char c : uid) {
        if (!std::isalnum(c)) return false;
    }
    return true;
}

std::string UserPath(std::string_view uid) { return std::string(ACCOUNTS_ROOT) + "/users/" + std::string(uid); }
std::string LinkPath(std::string_view key) { return std::string(ACCOUNTS_ROOT) + "/gameservices/" + std::string(key); }

}  // namespace

const char* ToString(AuthError error) {
    switch (error) {
        case AuthError::Success: return "success";
        case AuthError::InvalidToken: return "the session token is invalid or expired";
        case AuthError::UserDeleted: return "the account no longer exists";
        case AuthError::InvalidCredential: return "the game-services code is invalid, expired or already used";
        case AuthError::CredentialInUse: return "that game-services account belongs to another user";
        case AuthError::ProviderAlreadyLinked: return "this user has a game-services account already";
        case AuthError::NotConfigured: return "game-services sign-in is not configured on this server";
        case AuthError::Storage: return "the account store failed";
    }
    return "unknown error";
}

std::string GameServicesKey(std::string_view account) { return Sha256Hex(account); }

Accounts::Accounts(TreeStore& storeIn, std::string_view tokenSecret, std::optional<std::string> providerKey,
                   Clock clockIn, TokenLifetimes lifetimes)
    : store(storeIn), tokens(tokenSecret, clockIn, lifetimes), clock(clockIn) {
    if (providerKey) codes = std::make_unique<GameServicesCodes>(*providerKey, clockIn);
}

AuthResult<nlohmann::json> Accounts::ReadUserRecord(const std::string& uid) {
    if (!PlausibleUid(uid)) return AuthError::InvalidToken;
    auto record = store.Read(UserPath(uid));
    if (!record) {
        spdlog::error("accounts: reading a user failed: {}", ToString(record.Error()));
        return AuthError::Storage;
    }
    if (!record->is_object()) return AuthError::UserDeleted;
    return std::move(*record);
}

AuthResult<nlohmann::json> Accounts::ReadLink(const std::string& key) {
    auto link = store.Read(LinkPath(key));
    if (!link) {
        spdlog::error("accounts: reading a game-services link failed: {}", ToString(link.Error()));
        return AuthError::Storage;
    }
    return std::move(*link);
}

AuthResult<User> Accounts::LoadUser(const std::string& uid) {
    auto record = ReadUserRecord(uid);
    if (!record) return record.Error();
    User user{uid, {}};
    if (auto name = record->find("display-name"); name != record->end() && name->is_string()) {
        user.displayName = name->get<std::string>();
    }
    return user;
}

AuthResult<Session> Accounts::NewSession(User user) {
    Session session;
    session.idToken = tokens.IssueId(user.uid);
    session.refreshToken = tokens.IssueRefresh(user.uid);
    session.expiresIn = tokens.Lifetimes().idSeconds;
    session.user = std::move(user);
    return session;
}

AuthResult<Session> Accounts::SignInAnonymously() {
    User user{NewUid(), {}};
    if (auto written = store.SetRaw(UserPath(user.uid), {{"created", clock()}}); !written) {
        spdlog::error("accounts: creating an anonymous user failed: {}", ToString(written.Error()));
        return AuthError::Storage;
    }
    spdlog::info("accounts: new anonymous user {}", user.uid);
    return NewSession(std::move(user));
}

bool Accounts::NonceUsed(const GameServicesIdentity& identity) {
    const int64_t now = clock();
    std::erase_if(usedNonces, [now](const auto& entry) { return entry.second <= now; });
    return usedNonces.contains(identity.nonce);
}

bool Accounts::TakeNonce(const GameServicesIdentity& identity) {
    if (NonceUsed(identity)) return false;
    usedNonces.emplace(identity.nonce, identity.expiresAt);
    return true;
}

AuthResult<Session> Accounts::SignInWithCredential(std::string_view code) {
    if (!codes) return AuthError::NotConfigured;
    const auto identity = codes->Verify(code);
    if (!identity) return AuthError::InvalidCredential;

    std::lock_guard lock(mutex);
    if (NonceUsed(*identity)) return AuthError::InvalidCredential;
    const std::string key = GameServicesKey(identity->account);
    auto link = ReadLink(key);
    if (!link) return link.Error();
    User user{{}, identity->displayName};
    if (link->is_object() && link->contains("uid") && (*link)["uid"].is_string()) {
        user.uid = (*link)["uid"].get<std::string>();
        auto existing = LoadUser(user.uid);
        if (!existing && existing.Error() != AuthError::UserDeleted) return existing.Error();
        if (!existing) user.uid.clear();   // a link left by a failed delete: start afresh
        else if (existing->displayName != identity->displayName) {
            auto renamed = store.SetValue(UserPath(user.uid) + "/display-name", identity->displayName);
            Forget(user.uid);
            if (!renamed) {
                spdlog::error("accounts: renaming a user failed: {}", ToString(renamed.Error()));
                return AuthError::Storage;
            }
        }
    }
    if (user.uid.empty()) {
        user.uid = NewUid();
        const nlohmann::json record = {
            {"created", clock()}, {"display-name", identity->displayName}, {"gameservices", key}};
        const nlohmann::json linkRecord = {{"uid", user.uid}, {"account", identity->account}};
        auto written = store.Apply({{UserPath(user.uid), record}, {LinkPath(key), linkRecord}});
        if (!written) {
            spdlog::error("accounts: creating a game-services user failed: {}", ToString(written.Error()));
            return AuthError::Storage;
        }
        spdlog::info("accounts: new game-services user {}", user.uid);
    }
    TakeNonce(*identity);
    return NewSession(std::move(user));
}

AuthResult<Session> Accounts::Refresh(std::string_view refreshToken) {
    const auto uid = tokens.VerifyRefresh(refreshToken);
    if (!uid) return AuthError::InvalidToken;
    auto user = LoadUser(*uid);
    if (!user) return user.Error();
    return NewSession(std::move(*user));
}

AuthResult<User> Accounts::Authenticate(std::string_view idToken) {
    const auto uid = tokens.VerifyId(idToken);
    if (!uid) return AuthError::InvalidToken;
    const auto now = std::chrono::steady_clock::now();
    std::uint64_t seen;
    {
        std::lock_guard lock(knownMutex);
        if (const auto found = known.find(*uid); found != known.end() && now < found->second.until) {
            return found->second.user;
        }
        seen = changes;
    }
    auto user = LoadUser(*uid);
    if (user) {
        std::lock_guard lock(knownMutex);
        if (changes == seen) {
            if (known.size() >= MAX_KNOWN) known.clear();
            known[*uid] = Known{*user, now + KNOWN_FOR};
        }
    }
    return user;
}

void Accounts::Forget(const std::string& uid) {
    std::lock_guard lock(knownMutex);
    known.erase(uid);
    ++changes;
}

AuthResult<User> Accounts::Link(const std::string& uid, std::string_view code) {
    if (!codes) return AuthError::NotConfigured;
    const auto identity = codes->Verify(code);
    if (!identity) return AuthError::InvalidCredential;

    std::lock_guard lock(mutex);
    auto record = ReadUserRecord(uid);
    if (!record) return record.Error();
    if (record->contains("gameservices")) return AuthError::ProviderAlreadyLinked;
    const std::string key = GameServicesKey(identity->account);
    auto link = ReadLink(key);
    if (!link) return link.Error();
    // Checked before the nonce: the game links right after signing in with
    // the same code, and must hear a refusal about the account, not the code.
    if (!link->is_null()) return AuthError::CredentialInUse;
    if (NonceUsed(*identity)) return AuthError::InvalidCredential;
    const nlohmann::json linkRecord = {{"uid", uid}, {"account", identity->account}};
    auto written = store.Apply({{UserPath(uid) + "/gameservices", Value{key}},
                                {UserPath(uid) + "/display-name", Value{identity->displayName}},
                                {LinkPath(key), linkRecord}});
    Forget(uid);
    if (!written) {
        spdlog::error("accounts: linking failed: {}", ToString(written.Error()));
        return AuthError::Storage;
    }
    TakeNonce(*identity);
    spdlog::info("accounts: user {} linked to a game-services account", uid);
    return User{uid, identity->displayName};
}

AuthResult<bool> Accounts::Delete(const std::string& uid) {
    std::lock_guard lock(mutex);
    auto record = ReadUserRecord(uid);
    if (!record) return record.Error();
    std::vector<Write> removes{{UserPath(uid), Write::Remove{}}};
    if (auto key = record->find("gameservices"); key != record->end() && key->is_string()) {
        removes.push_back({LinkPath(key->get<std::string>()), Write::Remove{}});
    }
    auto removed = store.Apply(removes);
    Forget(uid);
    if (!removed) {
        spdlog::error("accounts: deleting a user failed: {}", ToString(removed.Error()));
        return AuthError::Storage;
    }
    spdlog::info("accounts: user {} deleted", uid);
    return true;
}

}  // namespace backend
