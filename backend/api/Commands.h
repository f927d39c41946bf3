#pragma once
// What scratch-cloud's subcommands do, so its main() only parses flags.
#include <iosfwd>
#include <string>

#include "backend/api/CloudServer.h"
#include "backend/auth/Secret.h"

namespace backend {

struct ServeConfig {
    std::string db;                   // "sqlite:PATH" or a PostgreSQL URL / keyword string
    std::string listen = "127.0.0.1:8080";   // HOST:PORT; port 0 picks a free one
    SecretSource secret{"", "SCRATCH_CLOUD_SECRET"};
    SecretSource providerKey{"", "SCRATCH_GAMESERVICES_KEY"};   // optional: without it, credential sign-in is off
    std::string webDir;               // the studio's pages (assets/web)
    ServerOptions server;             // host and port are taken from `listen`
};

// Serves until SIGTERM or SIGINT, then lets running requests finish and
// closes the store. Prints "listening on HOST:PORT" on `out` once ready.
// The exit status: 0 after a clean stop, 1 when it cannot start.
int Serve(const ServeConfig& config, std::ostream& out);

// Writes the configuration document and the new-player template, both or
// neither. Refuses files that are not JSON objects, a template without
// "user-public" and "user-private" objects, and anything the store refuses.
// Says on `out` what it wrote, and where.
int Seed(const std::string& db, const std::string& configFile, const std::string& templateFile, std::ostream& out,
         std::ostream& err);

// Prints the subtree at path as indented JSON (null when absent).
int Get(const std::string& db, const std::string& path, std::ostream& out, std::ostream& err);
// `scratch-cloud events`: one line per day and event name with its count
// ("2026-03-14 coins_bet 12"; custom events as "custom:coins_bet"), in order.
int Events(const std::string& db, std::ostream& out, std::ostream& err);

}  // namespace backend
