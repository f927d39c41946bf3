/*
 * Loads a secret from a file or, when no file is named, from an environment variable, then strips
 * trailing line ends and enforces a minimum length. On failure it returns nothing and explains in
 * error, which names the source but never the secret's content.
 */
#include "backend/auth/Secret.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

namespace backend {

std::optional<std::string> LoadSecret(const SecretSource& source, std::string& error) {
    std::string secret;
    std::string from;
    // A named file that can't be opened is an error, with no fallback to the variable.
    if (!source.file.empty()) {
        std::ifstream in(source.file, std::ios::binary);
        if (!in) {
            error = "cannot read secret file " + source.file;
            return std::nullopt;
        }
        secret.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        from = "secret file " + source.file;
    } else if (const char* value = source.envName.empty() ? nullptr : std::getenv(source.envName.c_str())) {
        secret = value;
        from = "variable " + source.envName;
    } else {
        error = "no secret given (a file, or the variable " + source.envName + ")";
        return std::nullopt;
    }
    while (!secret.empty() && (secret.back() == '\n' || secret.back() == '\r')) secret.pop_back();
    // Measured after stripping, so line ends don't count towards the minimum.
    if (secret.size() < MIN_SECRET_BYTES) {
        sodium_memzero(secret.data(), secret.size());
        error = from + " holds fewer than " + std::to_string(MIN_SECRET_BYTES) + " bytes";
        return std::nullopt;
    }
    return secret;
}

}  // namespace backend
