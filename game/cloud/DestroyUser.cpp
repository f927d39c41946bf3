#include "game/cloud/DestroyUser.h"

#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "game/cloud/AuthManager.h"

void DestroyUser::DeleteFromDataBase(AuthService& auth, const std::optional<CloudUser>& user,
                                     std::function<void()> callback) {
    if (!user) return;
    auth.DeleteUser(*user, [callback = std::move(callback)](const AuthResult& result) {
        MainThread::Post([callback, result] {
            if (result.IsCanceled()) {
                LOG_ERROR("auth: deleting the account was cancelled");
            } else if (result.IsFaulted()) {
                LOG_ERROR("auth: deleting the account failed: {}", result.Error().message);
            } else {
                LOG_INFO("User deleted successfully.");
                if (callback) callback();
            }
        });
    });
}

void DestroyUser::DeleteFromDataBase(const std::optional<CloudUser>& user, std::function<void()> callback) {
    if (!user) return;
    if (!AuthManager::instance || !AuthManager::instance->auth) {
        LOG_ERROR("auth: no authentication service to delete the account with");
        return;
    }
    DeleteFromDataBase(*AuthManager::instance->auth, user, std::move(callback));
}
