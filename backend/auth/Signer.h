#pragma once
// HMAC-SHA256 signing of short text messages, for session tokens and for
// game-services authorisation codes. The key never leaves this object and
// is wiped when it dies; verification is constant-time.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace backend {

class Signer {
public:
    explicit Signer(std::string_view key);      // any length; callers check the length policy first
    ~Signer();
    Signer(const Signer&) = delete;
    Signer& operator=(const Signer&) = delete;

    std::string Sign(std::string_view body) const;                 // body + "." + base64url(mac)
    std::optional<std::string> Open(std::string_view signedText) const;  // the body if the mac is right, else none

    // Claims as signed text: prefix + base64url(JSON), signed. Opening checks
    // the length, the prefix and the mac before anything is parsed.
    std::string SignClaims(std::string_view prefix, const nlohmann::json& claims) const;
    std::optional<nlohmann::json> OpenClaims(std::string_view prefix, std::string_view signedText,
                                             size_t maxBytes) const;   // a JSON object, or none

private:
    std::string key;
};

std::string Base64UrlEncode(std::string_view bytes);                 // no padding
std::optional<std::string> Base64UrlDecode(std::string_view text);   // none for anything not base64url
std::string Sha256Hex(std::string_view bytes);                      // 64 lowercase hex digits

}  // namespace backend
