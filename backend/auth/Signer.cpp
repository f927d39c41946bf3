/*
 * Signs text by appending a dot and the base64url of its HMAC-SHA256, and hands the text back only
 * if that mac matches. SignClaims and OpenClaims wrap JSON around Sign and Open, so one mac covers
 * both the prefix and the encoded payload. Opening answers nullopt whichever check refused the
 * text, so callers cannot tell a bad mac from a bad shape.
 */
#include "backend/auth/Signer.h"

#include <sodium.h>

#include <cstdlib>
#include <stdexcept>

namespace backend {
namespace {

// The static is set once, even when threads race to it; if that one try fails, later calls throw
// too.
void EnsureSodium() {
    static const bool ready = sodium_init() >= 0;
    if (!ready) throw std::runtime_error("libsodium failed to initialise");
}

using Mac = unsigned char[crypto_auth_hmacsha256_BYTES];

void ComputeMac(const std::string& key, std::string_view body, Mac out) {
    crypto_auth_hmacsha256_state state;
    crypto_auth_hmacsha256_init(&state, reinterpret_cast<const unsigned char*>(key.data()), key.size());
    crypto_auth_hmacsha256_update(&state, reinterpret_cast<const unsigned char*>(body.data()), body.size());
    crypto_auth_hmacsha256_final(&state, out);
    sodium_memzero(&state, sizeof state);
}

}  // namespace

Signer::Signer(std::string_view keyBytes) : key(keyBytes) { EnsureSodium(); }

Signer::~Signer() {
    if (!key.empty()) sodium_memzero(key.data(), key.size());
}

std::string Signer::Sign(std::string_view body) const {
    Mac mac;
    ComputeMac(key, body, mac);
    std::string out(body);
    out += '.';
    out += Base64UrlEncode(std::string_view(reinterpret_cast<const char*>(mac), sizeof mac));
    return out;
}

std::optional<std::string> Signer::Open(std::string_view signedText) const {
    // The last dot, because the body may hold dots itself: "v1.abc.MAC" splits into "v1.abc" and
    // "MAC". The base64url alphabet has no dot, so the mac cannot shift the split.
    const auto dot = signedText.rfind('.');
    if (dot == std::string_view::npos) return std::nullopt;
    const auto body = signedText.substr(0, dot);
    const auto given = Base64UrlDecode(signedText.substr(dot + 1));
    // The comparison below reads 32 bytes of the decoded mac, so a shorter one must stop here.
    if (!given || given->size() != crypto_auth_hmacsha256_BYTES) return std::nullopt;
    Mac expected;
    ComputeMac(key, body, expected);
    const bool same = sodium_memcmp(expected, given->data(), sizeof expected) == 0;
    sodium_memzero(expected, sizeof expected);
    if (!same) return std::nullopt;
    return std::string(body);
}

std::string Base64UrlEncode(std::string_view bytes) {
    EnsureSodium();
    const int variant = sodium_base64_VARIANT_URLSAFE_NO_PADDING;
    // The length macro counts a terminating NUL: one byte encodes to 2 characters, so 3 are
    // reserved and the resize below drops the last.
    std::string out(sodium_base64_ENCODED_LEN(bytes.size(), variant), '\0');
    sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                      variant);
    out.resize(std::char_traits<char>::length(out.c_str()));
    return out;
}

std::optional<std::string> Base64UrlDecode(std::string_view text) {
    EnsureSodium();
    std::string out(text.size() * 3 / 4 + 3, '\0');
    size_t length = 0;
    const char* end = nullptr;
    // Given an end pointer, the decoder can stop at a foreign character and still return 0, so the
    // pointer must also have reached the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(out.data()), out.size(), text.data(), text.size(),
                          nullptr, &length, &end, sodium_base64_VARIANT_URLSAFE_NO_PADDING) != 0 ||
        end != text.data() + text.size()) {
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

std::string Sha256Hex(std::string_view bytes) {
    unsigned char hash[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(hash, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    char hex[sizeof hash * 2 + 1];
    sodium_bin2hex(hex, sizeof hex, hash, sizeof hash);
    return hex;
}

std::string Signer::SignClaims(std::string_view prefix, const nlohmann::json& claims) const {
    return Sign(std::string(prefix) + Base64UrlEncode(claims.dump()));
}

std::optional<nlohmann::json> Signer::OpenClaims(std::string_view prefix, std::string_view signedText,
                                                 size_t maxBytes) const {
    // substr clamps, so text shorter than the prefix simply compares unequal.
    if (signedText.size() > maxBytes || signedText.substr(0, prefix.size()) != prefix) return std::nullopt;
    const auto body = Open(signedText);
    if (!body) return std::nullopt;
    // Past the mac the text is ours, but parse defensively all the same.
    const auto payload = Base64UrlDecode(std::string_view(*body).substr(prefix.size()));
    if (!payload) return std::nullopt;
    // With exceptions off, bad JSON gives a discarded value, which is_object() then rejects.
    auto claims = nlohmann::json::parse(*payload, nullptr, false);
    if (!claims.is_object()) return std::nullopt;
    return claims;
}

}  // namespace backend
