#pragma once
// Server authorisation codes of the sandbox game-services provider.
//
// The provider (platform/gameservices) and this server share a provider
// key; a code is
//   "gs1." + base64url({"sub": account, "name": display name, "exp", "nonce"}) + "." + base64url(HMAC-SHA256)
// so the server can trust the account name without calling the provider.
// Codes live minutes, not hours, and Accounts takes each nonce once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "backend/auth/Signer.h"
#include "backend/auth/Tokens.h"

namespace backend {

inline constexpr int64_t GAMESERVICES_CODE_SECONDS = 300;       // what the provider issues
inline constexpr int64_t GAMESERVICES_CODE_MAX_SECONDS = 600;   // longer-lived codes are refused
inline constexpr size_t GAMESERVICES_ACCOUNT_MAX_BYTES = 256;
inline constexpr size_t GAMESERVICES_NAME_MAX_BYTES = 128;

struct GameServicesIdentity {
    std::string account;       // the provider's stable account name: one cloud user per account
    std::string displayName;   // what the game shows; the account name when the provider gave none
    std::string nonce;
    int64_t expiresAt = 0;
};

class GameServicesCodes {
public:
    GameServicesCodes(std::string_view providerKey, Clock clock);

    // The provider's side. Empty when the account or name is empty, too long or not UTF-8.
    std::string Issue(const std::string& account, const std::string& displayName,
                      int64_t lifetime = GAMESERVICES_CODE_SECONDS) const;
    // The server's side: the identity if the code is ours, unexpired and not too long-lived.
    std::optional<GameServicesIdentity> Verify(std::string_view code) const;

private:
    Signer signer;
    Clock clock;
};

}  // namespace backend
