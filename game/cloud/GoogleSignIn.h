#pragma once
// The game-services credential exchange: the server authorisation code of
// the game-services sign-in becomes a credential, and the authentication
// service signs in with it. AuthManager::SignWithGoogle drives the steps.
#include <functional>
#include <string>

#include "platform/cloud/AuthService.h"

class GoogleSignIn {
public:
    static inline std::function<void(bool signin)> callback;  // the report: true when the player is signed in
    static inline AuthService* auth = nullptr;                 // the authentication service to sign in to
    static inline std::string authCode;                        // the server authorisation code; cleared once used

    // Signs in with authCode; done runs on the main thread with the
    // credential (for the link that may follow) and the result.
    static void SignInWithCode(std::function<void(const Credential& credential, const AuthResult& result)> done);
    static void Reset();   // no callback, no service, no code (tests)
};
