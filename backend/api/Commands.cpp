/*
 * Carries out the subcommands: Serve runs the HTTP server until it is told to stop, while Seed,
 * Get and Events open the database, do one thing and close it. Each returns the process's exit
 * status, 0 or 1. The one-shot commands write results to out and problems to err; Serve logs to
 * stderr and uses out only for its ready line. Serve depends on order: signals are blocked before
 * the store opens, the port is bound before its own threads start, and both threads are joined
 * before the store closes.
 */
#include "backend/api/Commands.h"

#include <spdlog/sinks/stdout_color_sinks.h>
#include <spdlog/spdlog.h>

#include <pthread.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <thread>

#include "backend/api/AnalyticsEvents.h"
#include "backend/api/CloudService.h"
#include "backend/api/JsonNesting.h"
#include "backend/api/Seed.h"
#include "backend/auth/Accounts.h"

namespace backend {
namespace {

constexpr auto SWEEP_EVERY = std::chrono::hours(1);  // unused accounts outlive their week by at most this

// The flag lets Serve run more than once in a process: spdlog throws when a logger name is
// registered twice. The _mt logger is the one that several threads may share.
void UseStderrLog() {
    static bool done = false;
    if (done) return;
    done = true;
    auto logger = spdlog::stderr_color_mt("scratch-cloud");
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %^%l%$ %v");
    spdlog::set_default_logger(logger);
}

// Splits at the last colon, so a host may contain colons itself: "::1:8080" gives host "::1" and
// port 8080. An empty host is refused. On false, host and port may already have been changed, so
// the caller must not use them.
bool SplitListen(const std::string& listen, std::string& host, int& port) {
    const auto colon = listen.rfind(':');
    if (colon == std::string::npos || colon == 0) return false;
    host = listen.substr(0, colon);
    try {
        size_t used = 0;
        port = std::stoi(listen.substr(colon + 1), &used);
        return used == listen.size() - colon - 1 && port >= 0 && port <= 65535;
    } catch (const std::exception&) {
        return false;
    }
}

// The database as an operator may read it back: a SQLite path as given; a
// PostgreSQL connection string only as "PostgreSQL", since it may carry a password.
std::string StoreName(const std::string& db) { return db.rfind("sqlite:", 0) == 0 ? db : "PostgreSQL"; }

// Reports the failure itself and returns null, so callers only have to exit with 1.
std::unique_ptr<TreeStore> Open(const std::string& db, std::ostream& err) {
    auto store = OpenTreeStore(db);
    if (!store) {
        err << "scratch-cloud: cannot open the database: " << ToString(store.Error()) << "\n";
        return nullptr;
    }
    return std::move(*store);
}

std::optional<nlohmann::json> ReadJsonFile(const std::string& file, std::ostream& err) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        err << "scratch-cloud: cannot read " << file << "\n";
        return std::nullopt;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Must come before the parse, since the limit is there to keep deep nesting away from code
    // that recurses once per level.
    if (!NestingWithin(text)) {
        err << "scratch-cloud: " << file << " is nested deeper than " << MAX_JSON_NESTING << " levels\n";
        return std::nullopt;
    }
    // With exceptions turned off, a syntax error comes back as a discarded value, which the next
    // line tests together with the wrong top-level type.
    auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) {
        err << "scratch-cloud: " << file << " is not a JSON object\n";
        return std::nullopt;
    }
    return json;
}

}  // namespace

int Serve(const ServeConfig& config, std::ostream& out) {
    UseStderrLog();
    // A copy, because config is const and the host and port are filled in from the listen text.
    ServerOptions options = config.server;
    if (!SplitListen(config.listen, options.host, options.port)) {
        spdlog::error("serve: --listen wants HOST:PORT, got \"{}\"", config.listen);
        return 1;
    }
    std::string problem;
    const auto secret = LoadSecret(config.secret, problem);
    if (!secret) {
        spdlog::error("serve: refusing to start without a token secret: {}", problem);
        return 1;
    }
    std::optional<std::string> providerKey;
    // The key counts as configured when a file is named or the variable exists, even if it is
    // empty. A configured key that cannot be loaded stops the start; only the absence of both
    // turns the feature off with a warning.
    if (!config.providerKey.file.empty() || std::getenv(config.providerKey.envName.c_str())) {
        providerKey = LoadSecret(config.providerKey, problem);
        if (!providerKey) {
            spdlog::error("serve: the game-services key is unusable: {}", problem);
            return 1;
        }
    } else {
        spdlog::warn("serve: no game-services key; credential sign-in and linking are off");
    }

    // Signals are taken by one watcher thread; every other thread (the
    // store's, the request pool) inherits this mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGTERM);
    sigaddset(&stopSignals, SIGINT);
    // Must run before the store is opened, as a thread takes its mask from its creator. A thread
    // started earlier would leave SIGTERM unblocked, and its default action would end the process
    // without the orderly stop below. sigwait also needs the signals blocked.
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);
    signal(SIGPIPE, SIG_IGN);   // a client that hangs up mid-answer must not end the server

    auto store = Open(config.db, std::cerr);
    if (!store) return 1;
    // Declared in order of dependence: the service refers to the store and the accounts, and the
    // server to the service and the web pages. Destruction runs in reverse, so none of these
    // references dangles.
    Accounts accounts(*store, *secret, providerKey);
    CloudService service(*store, accounts);
    StudioWeb web(config.webDir);
    CloudServer server(service, web, options);

    // Bound before any thread is started here, so a failure can simply return; destroying a
    // std::thread that is still joinable would terminate the process.
    const int port = server.Bind();
    if (port < 0) {
        spdlog::error("serve: cannot listen on {}", config.listen);
        store->Close();
        return 1;
    }
    std::atomic<bool> stopping{false};
    std::thread watcher([&] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        // Set before Stop, so that when Stop is what makes Run return, the main thread sees that
        // the watcher is already awake and sends it no second signal.
        stopping = true;
        spdlog::info("serve: signal {}, finishing running requests", signal);
        server.Stop();
    });
    // Unused anonymous accounts go once an hour (and at start); several
    // servers on one database may each sweep, since each removal checks
    // the account is still unused in its own transaction.
    std::mutex sweepMutex;
    std::condition_variable sweepStop;
    bool sweepStopping = false;
    std::thread sweeper([&] {
        std::unique_lock lock(sweepMutex);
        do {
            // The sweep runs without the lock, so shutdown can set the flag meanwhile. The flag is
            // tested again before each wait, so a notification sent during a sweep is not lost.
            // The loop tests at its end, which gives the sweep at start.
            lock.unlock();
            (void)accounts.ExpireUnused();
            lock.lock();
        } while (!sweepStop.wait_for(lock, SWEEP_EVERY, [&] { return sweepStopping; }));
    });
    out << "listening on " << options.host << ":" << port << std::endl;
    spdlog::info("serve: listening on {}:{}", options.host, port);
    server.Run();
    if (!stopping) pthread_kill(watcher.native_handle(), SIGTERM);   // Run ended on its own: release the watcher
    watcher.join();
    {
        // Changed under the mutex so that it cannot fall between the sweeper's test of the flag
        // and its wait, which would leave it asleep for up to an hour.
        std::lock_guard lock(sweepMutex);
        sweepStopping = true;
    }
    sweepStop.notify_one();
    // Waits for a sweep in progress, which still uses the store, before the store is closed.
    sweeper.join();
    store->Close();
    spdlog::info("serve: stopped");
    return 0;
}

int Seed(const std::string& db, const std::string& configFile, const std::string& templateFile, std::ostream& out,
         std::ostream& err) {
    const auto config = ReadJsonFile(configFile, err);
    const auto newUser = ReadJsonFile(templateFile, err);
    // Tested only after both files are read, so one run reports the problems of both. The database
    // is not opened until the files have passed.
    if (!config || !newUser) return 1;
    if (const char* half = MissingTemplateHalf(*newUser)) {
        err << "scratch-cloud: " << templateFile << " needs a non-empty object \"" << half << "\"\n";
        return 1;
    }
    auto store = Open(db, err);
    if (!store) return 1;
    auto written = WriteSeed(*store, *config, *newUser);
    store->Close();
    if (!written) {
        err << "scratch-cloud: seeding refused: " << ToString(written.Error()) << "\n";
        return 1;
    }
    out << "scratch-cloud: wrote \"game-variables\" (" << config->size() << " keys, from " << configFile
        << ") and \"new-user-setup\" (user-public and user-private, from " << templateFile << ") to " << StoreName(db)
        << "\n";
    return 0;
}

// Reads the store directly, without a user or the access rules, so it reaches nodes that players
// may not.
int Get(const std::string& db, const std::string& path, std::ostream& out, std::ostream& err) {
    auto store = Open(db, err);
    if (!store) return 1;
    auto node = store->Read(path);
    store->Close();
    if (!node) {
        err << "scratch-cloud: cannot read \"" << path << "\": " << ToString(node.Error()) << "\n";
        return 1;
    }
    // Indents by 2 and leaves non-ASCII text as it is. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the default handler would throw.
    out << node->dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    return 0;
}

int Events(const std::string& db, std::ostream& out, std::ostream& err) {
    auto store = Open(db, err);
    if (!store) return 1;
    auto node = store->Read(EVENTS_ROOT);
    store->Close();
    if (!node) {
        err << "scratch-cloud: cannot read the events: " << ToString(node.Error()) << "\n";
        return 1;
    }
    // Days and names come out in the order in which CountEvents' result iterates; nothing is
    // sorted here.
    for (const auto& [day, names] : CountEvents(*node))
        for (const auto& [name, count] : names) out << day << " " << name << " " << count << "\n";
    return 0;
}

}  // namespace backend
