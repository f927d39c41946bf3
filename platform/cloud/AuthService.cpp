/*
 * Builds a game-services credential, moving the code in without another copy.
 */
#include "platform/cloud/AuthService.h"

Credential Credential::GameServices(std::string serverAuthCode) { return Credential{"game-services", std::move(serverAuthCode)}; }
