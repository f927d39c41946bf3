/*
 * Issues and checks signed tokens that carry a uid, a kind and two times. The public calls differ
 * only in the kind and lifetime they pass to Issue and Verify; Signer does the signing and
 * opening. Nothing is stored per token, so a verdict rests on the secret, the claims and the
 * injected clock.
 */
#include "backend/auth/Tokens.h"

#include <nlohmann/json.hpp>

#include <chrono>

namespace backend {
namespace {
constexpr std::string_view PREFIX = "v1.";
constexpr size_t MAX_TOKEN_BYTES = 4096;   // ours are ~150; anything longer is not ours
constexpr int64_t CLOCK_SKEW_SECONDS = 60; // copies behind a load balancer may disagree a little
}  // namespace

Clock SystemClock() {
    return [] {
        return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    };
}

Tokens::Tokens(std::string_view secret, Clock clockFn, TokenLifetimes lifetimesIn)
    : signer(secret), clock(std::move(clockFn)), lifetimes(lifetimesIn) {}

std::string Tokens::IssueId(const std::string& uid) const { return Issue("id", uid, lifetimes.idSeconds); }

std::string Tokens::IssueRefresh(const std::string& uid) const {
    return Issue("refresh", uid, lifetimes.refreshSeconds);
}

std::optional<std::string> Tokens::VerifyId(std::string_view token) const { return Verify("id", token); }

std::optional<std::string> Tokens::VerifyRefresh(std::string_view token) const { return Verify("refresh", token); }

std::string Tokens::Issue(std::string_view kind, const std::string& uid, int64_t lifetime) const {
    const int64_t now = clock();
    const nlohmann::json claims = {{"typ", kind}, {"uid", uid}, {"iat", now}, {"exp", now + lifetime}};
    return signer.SignClaims(PREFIX, claims);
}

std::optional<std::string> Tokens::Verify(std::string_view kind, std::string_view token) const {
    const auto opened = signer.OpenClaims(PREFIX, token, MAX_TOKEN_BYTES);
    if (!opened) return std::nullopt;
    const nlohmann::json& claims = *opened;
    const auto typ = claims.find("typ");
    const auto uid = claims.find("uid");
    const auto iat = claims.find("iat");
    const auto exp = claims.find("exp");
    // Presence and type are settled first, because get() throws on a JSON value of the wrong type.
    if (typ == claims.end() || uid == claims.end() || iat == claims.end() || exp == claims.end() ||
        !typ->is_string() || !uid->is_string() || !iat->is_number_integer() || !exp->is_number_integer()) {
        return std::nullopt;
    }
    // Both kinds share one key and prefix, so only this keeps a refresh token from passing as an
    // ID token.
    if (typ->get<std::string>() != kind) return std::nullopt;
    const int64_t now = clock();
    // The expiry second itself is refused: issued at 1000 for 3600 s, a token works at 4599 but
    // not at 4600. With the clock at 1000, an iat of 1060 passes and 1061 does not.
    if (now >= exp->get<int64_t>() || iat->get<int64_t>() > now + CLOCK_SKEW_SECONDS) return std::nullopt;
    return uid->get<std::string>();
}

}  // namespace backend
