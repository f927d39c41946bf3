/*
 * Issues and verifies signed, short-lived codes that carry an account name, a display name, an
 * expiry and a random nonce. Issue and Verify apply the same text limits, and both depend on the
 * shared prefix, key and clock. Verify keeps no record of used nonces; it hands the nonce back so
 * that the caller can refuse a second use.
 */
#include "backend/auth/GameServicesCode.h"

#include <nlohmann/json.hpp>
#include <sodium.h>

namespace backend {
namespace {
constexpr std::string_view PREFIX = "gs1.";
constexpr size_t MAX_CODE_BYTES = 2048;

// Limits count bytes, not characters. Control characters, including newlines and DEL, are refused.
bool ValidText(const std::string& text, size_t maxBytes) {
    if (text.empty() || text.size() > maxBytes) return false;
    try {
        (void)nlohmann::json(text).dump();   // throws on text that is not UTF-8
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    for (unsigned char c : text) {
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}
}  // namespace

GameServicesCodes::GameServicesCodes(std::string_view providerKey, Clock clockFn)
    : signer(providerKey), clock(std::move(clockFn)) {}

std::string GameServicesCodes::Issue(const std::string& account, const std::string& displayName,
                                     int64_t lifetime) const {
    std::string name = displayName;
    if (name.empty()) {
        // The account name stands in, cut to the name limit on a character boundary.
        name = account.substr(0, GAMESERVICES_NAME_MAX_BYTES);
        // account[name.size()] is the first byte cut off; while it is a UTF-8 continuation byte,
        // the cut splits a character. With 127 ASCII bytes and then a two-byte character, the cut
        // at 128 backs up to 127 and drops the whole character.
        if (account.size() > name.size()) {
            while (!name.empty() && (static_cast<unsigned char>(account[name.size()]) & 0xC0) == 0x80) name.pop_back();
        }
    }
    if (!ValidText(account, GAMESERVICES_ACCOUNT_MAX_BYTES) || !ValidText(name, GAMESERVICES_NAME_MAX_BYTES)) {
        return {};
    }
    unsigned char raw[16];
    randombytes_buf(raw, sizeof raw);
    char nonce[sizeof raw * 2 + 1];
    sodium_bin2hex(nonce, sizeof nonce, raw, sizeof raw);
    const nlohmann::json claims = {{"sub", account}, {"name", name}, {"exp", clock() + lifetime}, {"nonce", nonce}};
    return signer.SignClaims(PREFIX, claims);
}

std::optional<GameServicesIdentity> GameServicesCodes::Verify(std::string_view code) const {
    const auto opened = signer.OpenClaims(PREFIX, code, MAX_CODE_BYTES);
    if (!opened) return std::nullopt;
    const nlohmann::json& claims = *opened;
    const auto sub = claims.find("sub");
    const auto name = claims.find("name");
    const auto exp = claims.find("exp");
    const auto nonce = claims.find("nonce");
    // Types are checked before the get calls below, which throw on a mismatch.
    if (sub == claims.end() || name == claims.end() || exp == claims.end() || nonce == claims.end() ||
        !sub->is_string() || !name->is_string() || !exp->is_number_integer() || !nonce->is_string()) {
        return std::nullopt;
    }
    GameServicesIdentity identity{sub->get<std::string>(), name->get<std::string>(), nonce->get<std::string>(),
                                  exp->get<int64_t>()};
    const int64_t now = clock();
    // At now = 1000, expiries from 1001 to 1600 pass. The upper bound holds for correctly signed
    // codes too, so Issue with a lifetime above the maximum makes a code refused here until enough
    // time has passed.
    if (now >= identity.expiresAt || identity.expiresAt > now + GAMESERVICES_CODE_MAX_SECONDS) return std::nullopt;
    if (!ValidText(identity.account, GAMESERVICES_ACCOUNT_MAX_BYTES) ||
        !ValidText(identity.displayName, GAMESERVICES_NAME_MAX_BYTES) || identity.nonce.empty()) {
        return std::nullopt;
    }
    return identity;
}

}  // namespace backend
