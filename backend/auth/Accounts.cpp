#include "backend/auth/Accounts.h"

#include <sodium.h>
#include <spdlog/spdlog.h>

#include <cctype>
#include <charconv>
#include <optional>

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
std::string ReplacedLinkPath(std::string_view uid) {
    return std::string(ACCOUNTS_ROOT) + "/replaced-links/" + std::string(uid);
}

// Used codes are kept by the minute they expire in, so a whole minute is
// removed at once when its codes can no longer be used.
const std::string NONCES_ROOT = std::string(ACCOUNTS_ROOT) + "/nonces";
// Beyond this many minutes since the last prune, one read finds what is left.
constexpr int64_t NONCE_PRUNE_STEPS = 30;
std::string NoncesOfMinute(std::string_view minute) { return NONCES_ROOT + "/" + std::string(minute); }
// The nonce is hashed: it is signed, but a tree key takes only some characters.
std::string NoncePath(const GameServicesIdentity& identity) {
    return NoncesOfMinute(std::to_string(identity.expiresAt / 60)) + "/" + Sha256Hex(identity.nonce);
}
// Records a code as used; the write it is part of fails whole if it was.
Write NonceWrite(const GameServicesIdentity& identity) {
    return {NoncePath(identity), Value{std::to_string(identity.expiresAt)}, true};
}
std::string UnconfirmedRoot() { return std::string(ACCOUNTS_ROOT) + "/unconfirmed"; }
std::string UnconfirmedPath(std::string_view uid) { return UnconfirmedRoot() + "/" + std::string(uid); }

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
    const int64_t now = clock();
    if (auto written = store.Apply({{UserPath(user.uid), nlohmann::json{{"created", now}}},
                                    {UnconfirmedPath(user.uid), nlohmann::json(now)}});
        !written) {
        spdlog::error("accounts: creating an anonymous user failed: {}", ToString(written.Error()));
        return AuthError::Storage;
    }
    spdlog::info("accounts: new anonymous user {}", user.uid);
    return NewSession(std::move(user));
}

AuthResult<bool> Accounts::NonceUsed(const GameServicesIdentity& identity) {
    auto record = store.Read(NoncePath(identity));
    if (!record) {
        spdlog::error("accounts: reading a used code failed: {}", ToString(record.Error()));
        return AuthError::Storage;
    }
    return !record->is_null();
}

void Accounts::PruneNonces() {
    // Every code that expired before this minute is refused by its expiry,
    // so its record may go; a minute more is kept for servers whose clocks
    // run a little behind this one's.
    const int64_t minute = clock() / 60 - 1;
    std::unique_lock lock(pruneMutex, std::try_to_lock);
    if (!lock.owns_lock() || (prunedBefore && *prunedBefore >= minute)) return;
    std::vector<Write> removes;
    if (!prunedBefore || minute - *prunedBefore > NONCE_PRUNE_STEPS) {
        // Minutes left by a run of this server (or of every server) that
        // stopped are found by one read of the few minutes still held.
        auto held = store.Read(NONCES_ROOT);
        if (!held) {
            spdlog::warn("accounts: reading used codes to prune failed: {}", ToString(held.Error()));
            return;
        }
        if (held->is_object()) {
            for (const auto& [name, ignored] : held->items()) {
                int64_t heldMinute = 0;
                const auto parsed = std::from_chars(name.data(), name.data() + name.size(), heldMinute);
                if (parsed.ec != std::errc() || parsed.ptr != name.data() + name.size() || heldMinute < minute) {
                    removes.push_back({NoncesOfMinute(name), Write::Remove{}});
                }
            }
        }
    } else {
        for (int64_t each = *prunedBefore; each < minute; ++each) {
            removes.push_back({NoncesOfMinute(std::to_string(each)), Write::Remove{}});
        }
    }
    if (!removes.empty()) {
        if (auto removed = store.Apply(removes); !removed) {
            spdlog::warn("accounts: pruning used codes failed: {}", ToString(removed.Error()));
            return;
        }
    }
    prunedBefore = minute;
}

AuthResult<Session> Accounts::SignInWithCredential(std::string_view code) {
    if (!codes) return AuthError::NotConfigured;
    const auto identity = codes->Verify(code);
    if (!identity) return AuthError::InvalidCredential;
    PruneNonces();

    const std::string key = GameServicesKey(identity->account);
    // A sign-in that loses the creation of the account's user to another
    // request (on this server or another) signs in to the winner's user.
    for (int attempt = 0; attempt < 2; ++attempt) {
        auto link = ReadLink(key);
        if (!link) return link.Error();
        std::vector<Write> writes{NonceWrite(*identity)};
        User user{{}, identity->displayName};
        std::optional<std::string> leftover;
        bool renamed = false;
        if (link->is_object() && link->contains("uid") && (*link)["uid"].is_string()) {
            user.uid = (*link)["uid"].get<std::string>();
            auto existing = LoadUser(user.uid);
            if (!existing && existing.Error() != AuthError::UserDeleted) return existing.Error();
            if (!existing) {
                leftover = user.uid;   // a link left by a failed delete: start afresh
                user.uid.clear();
            } else if (existing->displayName != identity->displayName) {
                writes.push_back({UserPath(user.uid) + "/display-name", Value{identity->displayName}});
                renamed = true;
            }
        }
        const bool creating = user.uid.empty();
        if (creating) {
            user.uid = NewUid();
            const nlohmann::json record = {
                {"created", clock()}, {"display-name", identity->displayName}, {"gameservices", key}};
            const nlohmann::json linkRecord = {{"uid", user.uid}, {"account", identity->account}};
            // The link is created only where none is, or replaced only by
            // the one request that first claims the leftover's old user.
            if (leftover) writes.push_back({ReplacedLinkPath(*leftover), Value{true}, true});
            writes.push_back({UserPath(user.uid), record});
            writes.push_back({LinkPath(key), linkRecord, !leftover});
        }
        auto written = store.Apply(writes);
        if (renamed) Forget(user.uid);
        if (written.Error() == Error::Exists) {
            auto used = NonceUsed(*identity);
            if (!used) return used.Error();
            if (*used || !creating) return AuthError::InvalidCredential;
            continue;   // the account's user was made meanwhile: read its link again
        }
        if (!written) {
            spdlog::error("accounts: signing in with a game-services code failed: {}", ToString(written.Error()));
            return AuthError::Storage;
        }
        if (creating) spdlog::info("accounts: new game-services user {}", user.uid);
        return NewSession(std::move(user));
    }
    spdlog::error("accounts: a game-services user kept changing during sign-in");
    return AuthError::Storage;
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
    PruneNonces();

    std::lock_guard lock(mutex);
    const std::string key = GameServicesKey(identity->account);
    // The account refusals come before the code's: the game links right
    // after signing in with the same code, and must hear about the account.
    const auto refusal = [&]() -> std::optional<AuthError> {
        auto record = ReadUserRecord(uid);
        if (!record) return record.Error();
        if (record->contains("gameservices")) return AuthError::ProviderAlreadyLinked;
        auto link = ReadLink(key);
        if (!link) return link.Error();
        if (!link->is_null()) return AuthError::CredentialInUse;
        return std::nullopt;
    };
    if (auto refused = refusal()) return *refused;
    const nlohmann::json linkRecord = {{"uid", uid}, {"account", identity->account}};
    auto written = store.Apply({NonceWrite(*identity),
                                {UserPath(uid) + "/gameservices", Value{key}, true},
                                {UserPath(uid) + "/display-name", Value{identity->displayName}},
                                {LinkPath(key), linkRecord, true}});
    Forget(uid);
    if (written.Error() == Error::Exists) {
        // Another request took the code, the user's link or the account first.
        if (auto refused = refusal()) return *refused;
        return AuthError::InvalidCredential;
    }
    if (!written) {
        spdlog::error("accounts: linking failed: {}", ToString(written.Error()));
        return AuthError::Storage;
    }
    spdlog::info("accounts: user {} linked to a game-services account", uid);
    return User{uid, identity->displayName};
}

AuthResult<bool> Accounts::Delete(const std::string& uid) {
    std::lock_guard lock(mutex);
    auto record = ReadUserRecord(uid);
    if (!record) return record.Error();
    std::vector<Write> removes{{UserPath(uid), Write::Remove{}}, {UnconfirmedPath(uid), Write::Remove{}}};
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

AuthResult<std::size_t> Accounts::ExpireUnused(int64_t maxAge) {
    auto unconfirmed = store.Read(UnconfirmedRoot());
    if (!unconfirmed) {
        spdlog::error("accounts: reading the unconfirmed accounts failed: {}", ToString(unconfirmed.Error()));
        return AuthError::Storage;
    }
    if (!unconfirmed->is_object()) return std::size_t{0};
    const int64_t now = clock();
    std::size_t removed = 0;
    for (const auto& [uid, created] : unconfirmed->items()) {
        if (!PlausibleUid(uid) || (created.is_number_integer() && created.get<int64_t>() > now - maxAge)) continue;
        std::lock_guard lock(mutex);
        // Gone only if nothing was written under any player root and no
        // game-services account was linked, checked in the same transaction
        // as the removal (another server may be serving the account).
        std::vector<Write> writes;
        for (std::string_view root : PLAYER_ROOTS) {
            writes.push_back({std::string(root) + "/" + uid, Write::Remove{}, true});
        }
        writes.push_back({UserPath(uid) + "/gameservices", Write::Remove{}, true});
        writes.push_back({UserPath(uid), Write::Remove{}});
        writes.push_back({UnconfirmedPath(uid), Write::Remove{}});
        auto expired = store.Apply(writes);
        Forget(uid);
        if (expired) {
            ++removed;
            continue;
        }
        if (expired.Error() != Error::Exists) {
            spdlog::error("accounts: expiring an unused account failed: {}", ToString(expired.Error()));
            return AuthError::Storage;
        }
        // It wrote (or was linked): an account like any other from now on.
        if (auto kept = store.Remove(UnconfirmedPath(uid)); !kept) {
            spdlog::error("accounts: confirming an account failed: {}", ToString(kept.Error()));
            return AuthError::Storage;
        }
    }
    if (removed > 0) spdlog::info("accounts: {} unused anonymous accounts expired", removed);
    return removed;
}

}  // namespace backend
