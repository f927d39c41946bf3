// Fuzzes the verifiers of session tokens and game-services codes. The first
// byte picks what the rest is:
//   0  a token or code as a caller sends it: never accepted, since only the
//      key's holder can sign one (the fuzzer cannot);
//   1  the claims of a session token, signed here as the server would: read
//      only when every claim has its type, the kind matches and it is
//      unexpired;
//   2  the claims of a game-services code, signed here as the provider
//      would: read only when unexpired, not too long-lived and its names
//      are valid text within their limits;
//   3  an account and a display name (split at the first NUL) the provider
//      issues a code for: a code issued is one the server reads back.
// Whatever the input, nothing crashes and nothing unsigned is trusted.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "backend/auth/GameServicesCode.h"
#include "backend/auth/Signer.h"
#include "backend/auth/Tokens.h"

namespace {

constexpr std::int64_t NOW = 1'770'000'000;
constexpr std::string_view KEY = "fuzzing key, thirty-two bytes !!";

void Check(bool holds) {
    if (!holds) std::abort();
}

backend::Clock Fixed() {
    return [] { return NOW; };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    static const backend::Tokens tokens(KEY, Fixed());
    static const backend::GameServicesCodes codes(KEY, Fixed());
    static const backend::Signer signer(KEY);
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);

    switch (data[0] % 4) {
        case 0:
            Check(!tokens.VerifyId(rest) && !tokens.VerifyRefresh(rest) && !codes.Verify(rest));
            (void)backend::Base64UrlDecode(rest);
            break;
        case 1: {
            const std::string token = signer.Sign("v1." + backend::Base64UrlEncode(rest));
            const auto id = tokens.VerifyId(token);
            const auto refresh = tokens.VerifyRefresh(token);
            Check(!(id && refresh));  // one kind or the other, never both
            if (id || refresh) {
                const auto claims = nlohmann::json::parse(rest, nullptr, false);
                Check(claims.is_object() && claims.at("exp").get<std::int64_t>() > NOW);
                Check(claims.at("uid").get<std::string>() == (id ? *id : *refresh));
            }
            break;
        }
        case 2: {
            const auto identity = codes.Verify(signer.Sign("gs1." + backend::Base64UrlEncode(rest)));
            if (identity) {
                Check(identity->expiresAt > NOW && identity->expiresAt <= NOW + backend::GAMESERVICES_CODE_MAX_SECONDS);
                Check(!identity->account.empty() && identity->account.size() <= backend::GAMESERVICES_ACCOUNT_MAX_BYTES);
                Check(!identity->displayName.empty() &&
                      identity->displayName.size() <= backend::GAMESERVICES_NAME_MAX_BYTES);
                Check(!identity->nonce.empty());
            }
            break;
        }
        default: {
            const std::size_t nul = rest.find('\0');
            const std::string account(rest.substr(0, nul));
            const std::string name(nul == std::string_view::npos ? std::string_view() : rest.substr(nul + 1));
            const std::string code = codes.Issue(account, name);
            if (!code.empty()) {
                const auto identity = codes.Verify(code);
                Check(identity && identity->account == account);
                Check(name.empty() || identity->displayName == name);
            }
            break;
        }
    }
    return 0;
}
