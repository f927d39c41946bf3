#include "platform/cloud/AuthService.h"

Credential Credential::GameServices(std::string serverAuthCode) { return Credential{"game-services", std::move(serverAuthCode)}; }

AuthResult AuthResult::Faulted(std::string why) {
    AuthResult result;
    result.status = TaskStatus::Faulted;
    result.error = std::move(why);
    return result;
}

AuthResult AuthResult::Completed(std::optional<CloudUser> user) {
    AuthResult result;
    result.status = TaskStatus::Completed;
    result.user = std::move(user);
    return result;
}

AuthResult AuthResult::Cancelled() {
    AuthResult result;
    result.status = TaskStatus::Cancelled;
    result.error = "the cloud client closed";
    return result;
}
