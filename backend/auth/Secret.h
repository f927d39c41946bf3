#pragma once
// Where the server's secrets come from: a file named by a flag, else an
// environment variable. Nothing is built in: no secret means no server.
#include <optional>
#include <string>

namespace backend {

inline constexpr size_t MIN_SECRET_BYTES = 32;   // 256 bits; e.g. `head -c 32 /dev/urandom | base64 > secret`

struct SecretSource {
    std::string file;      // read first when not empty
    std::string envName;   // else this variable
};

// The secret's bytes (one trailing newline run trimmed), or none with a
// reason in `error` that never quotes the secret itself.
std::optional<std::string> LoadSecret(const SecretSource& source, std::string& error);

}  // namespace backend
