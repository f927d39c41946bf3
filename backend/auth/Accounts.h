#pragma once
// Cloud user accounts: anonymous sign-in, game-services sign-in, linking,
// deletion and the sessions (ID + refresh token) that prove who a caller
// is. Used over HTTP by scratch-cloud and in-process by the embedded cloud,
// so both share one set of rules.
//
// Accounts live in the tree store under ACCOUNTS_ROOT, which the access
// rules never open to players:
//   "_accounts/users/" + uid                 {"created": unix seconds, "display-name": text, "gameservices": key}
//   "_accounts/gameservices/" + key          {"uid": uid, "account": provider account name}
//   "_accounts/nonces/" + minute + "/" + n   expiry (unix seconds) of a used code; minute = expiry / 60
//   "_accounts/replaced-links/" + uid        a deleted user's leftover link, replaced once
//   "_accounts/unconfirmed/" + uid           unix seconds: an anonymous account not yet seen writing
// where key is the hex SHA-256 of the provider account name (names may hold
// characters no tree key can), and n the hex SHA-256 of a code's nonce. A
// user's game data is not touched here; the game removes its own records
// before deleting the account.
//
// Every guard is a conditional write in the store (Write::onlyIfAbsent), so
// it holds across any number of servers on one database and across
// restarts: a nonce, a game-services link and a user's link are each
// created once, and the write that uses a code also records its nonce.
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "backend/auth/GameServicesCode.h"
#include "backend/auth/Tokens.h"
#include "backend/core/Result.h"
#include "backend/store/TreeStore.h"

namespace backend {

inline constexpr std::string_view ACCOUNTS_ROOT = "_accounts";
// An anonymous account that holds no player record this long after it was
// made is removed (ExpireUnused): the game writes the record at once, so
// such an account was abandoned or made by a script. A week covers a device
// that signed in and lost its network before the first write.
inline constexpr int64_t UNUSED_ACCOUNT_SECONDS = 7 * 24 * 3600;
// The roots under which a player's own writes land (see AccessRules): an
// account with nothing under any of them never wrote.
inline constexpr std::string_view PLAYER_ROOTS[] = {"user-public", "user-private", "user-ids"};

enum class AuthError {
    Success,
    InvalidToken,           // not a token of this server, expired, or of the wrong kind
    UserDeleted,            // signed correctly, but the account no longer exists
    InvalidCredential,      // a game-services code that is forged, expired or already used
    CredentialInUse,        // link: that game-services account belongs to a cloud user already
    ProviderAlreadyLinked,  // link: this user has a game-services account already
    NotConfigured,          // game-services sign-in without a provider key on this server
    Storage,                // the store refused or failed; details are in the log
};

const char* ToString(AuthError error);   // a short English text for logs and error answers

// The outcome of an account call: its value, or the AuthError that refused it.
template <typename T>
using AuthResult = Result<T, AuthError>;

struct User {
    std::string uid;           // stable; the key of the player's records
    std::string displayName;   // the linked game-services name; "" for an anonymous account
};

struct Session {
    User user;
    std::string idToken;        // send as "Authorization: Bearer ..." with every request
    std::string refreshToken;   // keep on the device; trade for a new session when the ID token expires
    int64_t expiresIn = 0;      // seconds the ID token is good for
};

class Accounts {
public:
    // providerKey: the shared key of the game-services provider; none
    // disables credential sign-in and linking (NotConfigured).
    Accounts(TreeStore& store, std::string_view tokenSecret, std::optional<std::string> providerKey,
             Clock clock = SystemClock(), TokenLifetimes lifetimes = {});

    AuthResult<Session> SignInAnonymously();                     // a new user with a fresh random uid
    AuthResult<Session> SignInWithCredential(std::string_view code);  // the same user for the same provider account, from any device
    AuthResult<Session> Refresh(std::string_view refreshToken);  // a new ID token and a renewed refresh token
    AuthResult<User> Authenticate(std::string_view idToken);     // who sent this request; refuses deleted users
    AuthResult<User> Link(const std::string& uid, std::string_view code);  // attaches the provider account; the uid stays
    AuthResult<bool> Delete(const std::string& uid);             // removes the account; its tokens stop working at once
    // Removes every anonymous account made more than maxAge seconds ago that
    // holds no player record, in one transaction each that also checks the
    // records are still absent (a first write racing it keeps the account).
    // Call from time to time on one server; the number removed.
    AuthResult<std::size_t> ExpireUnused(int64_t maxAge = UNUSED_ACCOUNT_SECONDS);

private:
    AuthResult<nlohmann::json> ReadUserRecord(const std::string& uid);   // the stored record; InvalidToken, UserDeleted or Storage otherwise
    AuthResult<nlohmann::json> ReadLink(const std::string& key);         // null when the provider account is not linked; Storage on failure
    AuthResult<User> LoadUser(const std::string& uid);
    AuthResult<Session> NewSession(User user);
    AuthResult<bool> NonceUsed(const GameServicesIdentity& identity);   // whether a write has recorded the nonce
    void PruneNonces();   // removes the records of codes that have expired, a minute at a time
    void Forget(const std::string& uid);                    // after any change to an account: the next request reads it again

    TreeStore& store;
    Tokens tokens;
    std::unique_ptr<GameServicesCodes> codes;
    Clock clock;
    std::mutex mutex;        // link and delete of one user in this server: each reads the record it then changes
    std::mutex pruneMutex;
    std::optional<int64_t> prunedBefore;   // nonce minutes below this are gone; unknown until the first prune

    // Accounts that were there a moment ago. Every request names its user;
    // reading the account for each would put a store read before every
    // write. A change made here forgets the account at once; one made by
    // another server on the same database is seen within KNOWN_FOR.
    struct Known {
        User user;
        std::chrono::steady_clock::time_point until;
    };
    std::mutex knownMutex;
    std::unordered_map<std::string, Known> known;
    std::uint64_t changes = 0;  // bumped by Forget, so a read that raced a change is not kept
};

// The account key of a provider account name (hex SHA-256).
std::string GameServicesKey(std::string_view account);

}  // namespace backend
