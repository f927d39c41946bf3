#pragma once
// Session tokens: a short-lived ID token that every request carries and a
// long-lived refresh token that buys new ones. Both are
//   "v1." + base64url({"typ","uid","iat","exp"}) + "." + base64url(HMAC-SHA256)
// signed with the server secret. They say who the caller is; whether that
// account still exists is the account store's question (Accounts).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "backend/auth/Signer.h"

namespace backend {

using Clock = std::function<int64_t()>;   // seconds since the Unix epoch
Clock SystemClock();

struct TokenLifetimes {
    int64_t idSeconds = 3600;                  // one hour, like the hosted services
    int64_t refreshSeconds = 400 * 24 * 3600;  // renewed on every refresh, so a weekly player never loses the account
};

class Tokens {
public:
    Tokens(std::string_view secret, Clock clock, TokenLifetimes lifetimes = {});

    std::string IssueId(const std::string& uid) const;
    std::string IssueRefresh(const std::string& uid) const;
    std::optional<std::string> VerifyId(std::string_view token) const;       // the uid, if signed here and unexpired
    std::optional<std::string> VerifyRefresh(std::string_view token) const;  // likewise for refresh tokens
    const TokenLifetimes& Lifetimes() const { return lifetimes; }

private:
    std::string Issue(std::string_view kind, const std::string& uid, int64_t lifetime) const;
    std::optional<std::string> Verify(std::string_view kind, std::string_view token) const;

    Signer signer;
    Clock clock;
    TokenLifetimes lifetimes;
};

}  // namespace backend
