#pragma once
// The cloud's authentication service as the game uses it: the current user,
// a state-changed event, anonymous and game-services sign-in, linking the
// game-services account to the current user, deleting a user, signing out.
//
// Threads: completions and OnStateChanged may run on another thread (the
// client's network worker). A handler that touches the player state,
// screens or timers hands that work to the main thread with
// MainThread::Post. Each completion handler checks, in this order,
// IsCanceled, IsFaulted, IsCompleted.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Signal.h"
#include "platform/cloud/CloudDatabase.h"

struct CloudUser {
    std::string userId;                  // stable; the key of the player record
    bool isAnonymous = true;             // no account linked
    std::string displayName;             // the linked game-services account's name; empty when anonymous
    std::vector<std::string> providers;  // linked sign-in providers, e.g. "game-services"; empty when anonymous
};

// Proof of a sign-in elsewhere. The secret is never logged, shown or stored.
struct Credential {
    std::string provider;  // "game-services"
    std::string secret;    // the game-services server authorisation code
    static Credential GameServices(std::string serverAuthCode);  // the credential of a game-services sign-in
};

// An auth call: completed with the user now current (none after a deletion),
// faulted, or cancelled.
using AuthResult = CloudResult<std::optional<CloudUser>>;
using AuthCallback = std::function<void(const AuthResult&)>;  // may run on another thread

class AuthService {
public:
    virtual ~AuthService() = default;

    Signal<void(), AuthService> OnStateChanged;  // raised when the signed-in user changes (may be on another thread); read CurrentUser()

    virtual std::optional<CloudUser> CurrentUser() const = 0;  // the signed-in user, or none; safe from any thread
    virtual void SignInAnonymously(AuthCallback done) = 0;     // a new anonymous user becomes current
    virtual void SignInWithCredential(const Credential& credential, AuthCallback done) = 0;  // the credential's user becomes current
    virtual void LinkWithCredential(const CloudUser& user, const Credential& credential,
                                    AuthCallback done) = 0;    // attaches the credential to user (the current one); faulted if it belongs to another
    virtual void DeleteUser(const CloudUser& user, AuthCallback done) = 0;  // the account no longer exists; signed out if it was current
    virtual void SignOut() = 0;                                // no user is current; the stored session is forgotten

protected:
    void CallStateChanged() { OnStateChanged.Invoke(); }       // for the implementations: the signed-in user changed
};
