/*
 * Turns the stored server code into a credential, signs in with it and hands both credential and
 * result to the caller through a main-thread post.
 */
#include "game/cloud/GoogleSignIn.h"

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"

void GoogleSignIn::SignInWithCode(std::function<void(const Credential&, const AuthResult&)> done) {
    Credential credential = Credential::GameServices(std::move(authCode));
    // A moved-from string has unspecified content, so the explicit clear makes sure no code is
    // left for a second call.
    authCode.clear();
    if (!auth || credential.secret.empty()) {
        const AuthResult none =
            CloudError::Faulted(auth ? "the game services gave no server authorisation code" : "no authentication service");
        MainThread::Post([done = std::move(done), credential, none] { done(credential, none); });
        return;
    }
    auth->SignInWithCredential(credential, [done = std::move(done), credential](const AuthResult& result) {
        MainThread::Post([done, credential, result] { done(credential, result); });
    });
}

void GoogleSignIn::Reset() {
    callback = nullptr;
    auth = nullptr;
    authCode.clear();
}
