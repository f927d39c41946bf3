// scratch-cloud: the cloud server (serve) and its operator commands (seed, get).
#include <CLI/CLI.hpp>

#include <iostream>

#include <spdlog/spdlog.h>

#include "backend/api/Commands.h"

// Each subcommand binds its options to local variables, and after parsing the one that was named
// picks the backend call, whose result becomes the exit code.
int main(int argc, char** argv) {
    CLI::App app{"scratch-cloud: the game's JSON-tree database, accounts and studio web"};
    // Exactly one subcommand must be given. That is why the last return can run "get" without
    // testing for it.
    app.require_subcommand(1);

    backend::ServeConfig serve;
    // The macro must be a string literal, since it is joined to the path at compile time. The
    // default is set before the options are added because capture_default_str copies the value it
    // finds at that moment into the help text.
    serve.webDir = SCRATCH_SOURCE_DIR "/assets/web";
    auto* serveCmd = app.add_subcommand("serve", "serve the REST API and the studio web pages");
    serveCmd->add_option("--db", serve.db, "sqlite:PATH or a PostgreSQL URL")->required();
    serveCmd->add_option("--listen", serve.listen, "HOST:PORT (port 0: any free port)")->capture_default_str();
    serveCmd->add_option("--secret-file", serve.secret.file,
                         "file holding the token secret (else $SCRATCH_CLOUD_SECRET; at least 32 bytes)");
    serveCmd->add_option("--gameservices-key-file", serve.providerKey.file,
                         "file holding the game-services provider key (else $SCRATCH_GAMESERVICES_KEY)");
    serveCmd->add_option("--web-dir", serve.webDir, "folder of the studio's pages")->capture_default_str();
    serveCmd->add_option("--loops", serve.server.loops, "event loops (threads) serving the connections")
        ->capture_default_str()
        ->check(CLI::Range(1, 64));
    serveCmd->add_option("--workers", serve.server.workers, "threads for requests that block (reads, sign-in)")
        ->capture_default_str()
        ->check(CLI::Range(1, 1024));
    serveCmd->add_option("--anonymous-burst", serve.server.anonymousBurst,
                         "anonymous sign-ins one address may make at once")
        ->capture_default_str()
        ->check(CLI::Range(1.0, 1e9));
    serveCmd->add_option("--anonymous-per-minute", serve.server.anonymousPerMinute,
                         "anonymous sign-ins one address may make each minute after its burst")
        ->capture_default_str()
        ->check(CLI::Range(0.001, 1e9));
    // Only IPv4 addresses pass the check. The server compares them as text with the peer's
    // address, so each must be written exactly as the peer's address appears there.
    serveCmd->add_option("--trusted-proxy", serve.server.trustedProxies,
                         "a load balancer's address (repeatable): its requests' client is the last X-Forwarded-For address")
        ->check(CLI::ValidIPV4);
    std::string logLevel = "info";
    serveCmd->add_option("--log-level", logLevel, "trace, debug, info, warn, error (info logs every request)")
        ->capture_default_str()
        ->check(CLI::IsMember({"trace", "debug", "info", "warn", "error"}));

    // The subcommands below share these variables. That works because only one subcommand is
    // accepted per run, so no two options compete for db.
    std::string db, config, newUser, path;
    auto* seedCmd = app.add_subcommand("seed", "write game-variables and new-user-setup");
    seedCmd->add_option("--db", db, "sqlite:PATH or a PostgreSQL URL")->required();
    seedCmd->add_option("--config", config, "the game-variables JSON file")->required()->check(CLI::ExistingFile);
    seedCmd->add_option("--template", newUser, "the new-user-setup JSON file")->required()->check(CLI::ExistingFile);

    auto* getCmd = app.add_subcommand("get", "print a subtree");
    getCmd->add_option("--db", db, "sqlite:PATH or a PostgreSQL URL")->required();
    // Not required: without it, path stays empty, which stands for the root.
    getCmd->add_option("path", path, "slash path; empty for the root");

    auto* eventsCmd = app.add_subcommand("events", "print the analytics events' counts per day and event");
    eventsCmd->add_option("--db", db, "sqlite:PATH or a PostgreSQL URL")->required();

    // The macro returns from main on --help or a bad flag, so the code below sees only values that
    // passed their checks.
    CLI11_PARSE(app, argc, argv);
    if (*serveCmd) {
        // spdlog turns an unknown level name into "off", so the IsMember check above keeps a
        // typing mistake from silencing the log.
        spdlog::set_level(spdlog::level::from_str(logLevel));
        return backend::Serve(serve, std::cout);
    }
    if (*seedCmd) return backend::Seed(db, config, newUser, std::cout, std::cerr);
    if (*eventsCmd) return backend::Events(db, std::cout, std::cerr);
    // Reached only for "get", as the other commands have returned by now.
    return backend::Get(db, path, std::cout, std::cerr);
}
