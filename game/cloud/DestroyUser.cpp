/*
 * Asks the authentication service to delete a user's account and reports the outcome through one
 * of two callbacks. The shorter overload looks the service up in AuthManager and hands over to the
 * longer one, which posts the service's reply to the main thread before either callback runs.
 */
#include "game/cloud/DestroyUser.h"

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "game/cloud/AuthManager.h"

void DestroyUser::DeleteFromDataBase(AuthService& auth, const std::optional<CloudUser>& user,
                                     std::function<void()> callback, std::function<void()> failed) {
    if (!user) return;
    auth.DeleteUser(*user, [callback = std::move(callback), failed = std::move(failed)](const AuthResult& result) {
        // The result is captured by value because the posted task may run after the reference
        // given to this handler is gone.
        MainThread::Post([callback, failed, result] {
            if (result.IsCanceled()) {
                LOG_ERROR("auth: deleting the account was cancelled");
                if (failed) failed();
            } else if (result.IsFaulted()) {
                LOG_ERROR("auth: deleting the account failed: {}", result.Error().message);
                if (failed) failed();
            } else {
                LOG_INFO("User deleted successfully.");
                if (callback) callback();
            }
        });
    });
}

void DestroyUser::DeleteFromDataBase(const std::optional<CloudUser>& user, std::function<void()> callback,
                                     std::function<void()> failed) {
    if (!user) return;
    if (!AuthManager::instance || !AuthManager::instance->auth) {
        LOG_ERROR("auth: no authentication service to delete the account with");
        // Called directly, before this function returns, so the caller must be ready for it at
        // once.
        if (failed) failed();
        return;
    }
    DeleteFromDataBase(*AuthManager::instance->auth, user, std::move(callback), std::move(failed));
}
