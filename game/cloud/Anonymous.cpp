/*
 * Starts one anonymous sign-in and reduces its three outcomes (cancelled, faulted, signed in) to
 * the single flag handed to the callback.
 */
#include "game/cloud/Anonymous.h"

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/AuthService.h"

void Anonymous::Auth(AuthService& auth) {
    auth.SignInAnonymously([](const AuthResult& result) {
        // Maybe on the service's worker: everything that follows runs on the main thread.
        MainThread::Post([result] {
            bool failed = true;
            if (result.IsCanceled()) {
                LOG_ERROR("auth: anonymous sign-in was cancelled");
            } else if (result.IsFaulted()) {
                LOG_ERROR("auth: anonymous sign-in failed: {}", result.Error().message);
            } else {
                failed = false;
                LOG_INFO("auth: signed in anonymously as {}", *result ? (*result)->userId : "?");
            }
            // Looked up when the posted task runs, not when the attempt starts, so a Reset in
            // between silences the report.
            if (callback) callback(failed);
        });
    });
}

void Anonymous::Reset() {
    count = 0;
    callback = nullptr;
}
