#pragma once
// Deleting an authentication account. The player's records go first
// (AuthManager::DeleteDataFromDataBase), while the account's token still
// opens them.
#include <functional>
#include <optional>

#include "platform/cloud/AuthService.h"

class DestroyUser {
public:
    // With no user, nothing. Otherwise deletes the account: cancelled or
    // failed writes an error line and calls failed; succeeded writes "User
    // deleted successfully." and calls callback; both on the main thread.
    static void DeleteFromDataBase(AuthService& auth, const std::optional<CloudUser>& user, std::function<void()> callback,
                                   std::function<void()> failed = {});
    // The same through AuthManager::instance's service (none: failed at once).
    static void DeleteFromDataBase(const std::optional<CloudUser>& user, std::function<void()> callback,
                                   std::function<void()> failed = {});
};
