// Load on a cloud server over loopback: every client writes one key of
// its own player record per request, the way the game's sync writes
// ("coins", "gems", ...), waiting for each answer before the next.
// Cases: N closed-loop clients (writes/s, p50, p99), and an open-loop
// fixed rate (latency from each write's scheduled moment, so a stall counts
// fully). Run by bench/cloud-load.sh against scratch-cloud (SQLite,
// PostgreSQL) and json-server; the script restarts each server and runs
// this again with --verify to count only the writes that survived.
//
//   bench_CloudLoad --kind scratch|json-server --url http://127.0.0.1:PORT --ledger FILE
//                   [--clients 1,16,64] [--seconds 5] [--rate 1000] [benchmark flags]
//   bench_CloudLoad --verify --kind ... --url ... --ledger FILE
#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

const std::vector<std::string> KEYS = {"coins",         "gems",       "level",      "name",
                                       "avatar-image",  "avatar-border", "country-id", "user-id",
                                       "biggest-win",   "cards-played", "jackpots",  "wins"};
constexpr int MAX_CLIENTS = 64;

struct Options {
    std::string kind = "scratch";
    std::string host = "127.0.0.1";
    int port = 0;
    std::string ledger;
    std::vector<int> clients{1, 16, 64};
    double seconds = 5;
    double rate = 1000;
    bool verify = false;
};

Options options;

// One player record per client, and what the server acknowledged for it.
struct Player {
    std::string uid;      // scratch: the cloud user; json-server: the record id
    std::string token;
    long seq = 0;         // next value to write; value v goes to KEYS[v % KEYS.size()]
    std::vector<long> lastAcked = std::vector<long>(KEYS.size(), -1);
    long acked = 0;
    long errors = 0;
};

std::vector<Player> players(MAX_CLIENTS);

std::unique_ptr<httplib::Client> Connect() {
    auto client = std::make_unique<httplib::Client>(options.host, options.port);
    client->set_keep_alive(true);
    client->set_tcp_nodelay(true);
    client->set_connection_timeout(5);
    client->set_read_timeout(30);
    return client;
}

// One write of the next value of this player; true when acknowledged.
bool WriteOne(httplib::Client& http, Player& player) {
    const long value = player.seq++;
    const size_t key = static_cast<size_t>(value) % KEYS.size();
    httplib::Result result{nullptr, httplib::Error::Unknown};
    if (options.kind == "scratch") {
        result = http.Put("/v1/db/user-public/" + player.uid + "/" + KEYS[key] + "?kind=int32",
                          {{"Authorization", "Bearer " + player.token}}, std::to_string(value), "application/json");
    } else {
        result = http.Patch("/users/" + player.uid, "{\"" + KEYS[key] + "\":" + std::to_string(value) + "}",
                            "application/json");
    }
    if (result && result->status == 200) {
        player.lastAcked[key] = value;
        ++player.acked;
        return true;
    }
    ++player.errors;
    return false;
}

double Percentile(std::vector<double>& samples, double p) {
    if (samples.empty()) return 0;
    const size_t at = std::min(samples.size() - 1, static_cast<size_t>(p * static_cast<double>(samples.size())));
    std::nth_element(samples.begin(), samples.begin() + static_cast<long>(at), samples.end());
    return samples[at];
}

void Report(benchmark::State& state, std::vector<double>& latencies, long writes, long errors, double elapsed) {
    state.SetIterationTime(elapsed);
    state.counters["writes_per_s"] = static_cast<double>(writes) / elapsed;
    state.counters["p50_ms"] = Percentile(latencies, 0.50);
    state.counters["p99_ms"] = Percentile(latencies, 0.99);
    state.counters["writes"] = static_cast<double>(writes);
    state.counters["errors"] = static_cast<double>(errors);
}

// N clients, each writing as fast as its answers come back.
void ClosedLoop(benchmark::State& state, int clients) {
    for (auto _ : state) {
        std::vector<std::vector<double>> perClient(clients);
        std::atomic<bool> go{false};
        std::atomic<int> ready{0};
        std::vector<long> acked(clients, 0), errors(clients, 0);
        Clock::time_point end;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto http = Connect();
                Player& player = players[c];
                WriteOne(*http, player);   // opens the connection before the clock starts
                ++ready;
                while (!go) std::this_thread::yield();
                const long before = player.acked, failedBefore = player.errors;
                while (Clock::now() < end) {
                    const auto start = Clock::now();
                    WriteOne(*http, player);
                    perClient[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                }
                acked[c] = player.acked - before;
                errors[c] = player.errors - failedBefore;
            });
        }
        while (ready < clients) std::this_thread::yield();
        const auto start = Clock::now();
        end = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(options.seconds));
        go = true;
        for (auto& thread : threads) thread.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (auto& samples : perClient) all.insert(all.end(), samples.begin(), samples.end());
        long writes = 0, failed = 0;
        for (int c = 0; c < clients; ++c) writes += acked[c], failed += errors[c];
        Report(state, all, writes, failed, elapsed);
    }
}

// A fixed total rate spread over 16 clients; each write is due at its
// scheduled moment and its latency counts from then.
void FixedRate(benchmark::State& state) {
    constexpr int clients = 16;
    for (auto _ : state) {
        const double interval = clients / options.rate;   // seconds between one client's writes
        const long perClientWrites = static_cast<long>(options.seconds * options.rate / clients);
        std::vector<std::vector<double>> perClient(clients);
        std::vector<long> acked(clients, 0), errors(clients, 0);
        std::atomic<int> ready{0};
        std::atomic<bool> go{false};
        Clock::time_point start;
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                auto http = Connect();
                Player& player = players[c];
                WriteOne(*http, player);
                ++ready;
                while (!go) std::this_thread::yield();
                const long before = player.acked, failedBefore = player.errors;
                const double offset = interval * c / clients;   // clients interleave evenly
                for (long i = 0; i < perClientWrites; ++i) {
                    const auto due = start + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(offset + interval * static_cast<double>(i)));
                    std::this_thread::sleep_until(due);
                    WriteOne(*http, player);
                    perClient[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - due).count());
                }
                acked[c] = player.acked - before;
                errors[c] = player.errors - failedBefore;
            });
        }
        while (ready < clients) std::this_thread::yield();
        start = Clock::now();
        go = true;
        for (auto& thread : threads) thread.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        std::vector<double> all;
        for (auto& samples : perClient) all.insert(all.end(), samples.begin(), samples.end());
        long writes = 0, failed = 0;
        for (int c = 0; c < clients; ++c) writes += acked[c], failed += errors[c];
        Report(state, all, writes, failed, elapsed);
    }
}

bool SetUpPlayers() {
    auto http = Connect();
    for (int c = 0; c < MAX_CLIENTS; ++c) {
        if (options.kind == "scratch") {
            auto result = http->Post("/v1/auth/anonymous", "", "application/json");
            if (!result || result->status != 200) {
                std::cerr << "bench: anonymous sign-in failed\n";
                return false;
            }
            const auto session = nlohmann::json::parse(result->body);
            players[c].uid = session["uid"];
            players[c].token = session["idToken"];
        } else {
            players[c].uid = std::to_string(c + 1);   // the script seeds db.json with these records
        }
    }
    return true;
}

void SaveLedger() {
    nlohmann::json ledger = nlohmann::json::array();
    for (const auto& player : players) {
        ledger.push_back({{"uid", player.uid}, {"token", player.token}, {"lastAcked", player.lastAcked},
                          {"acked", player.acked}, {"errors", player.errors}});
    }
    std::ofstream(options.ledger) << ledger.dump();
}

// After the restart: every key must hold its last acknowledged value; a key
// holding an older one lost the acknowledged writes after it.
int Verify() {
    std::ifstream in(options.ledger);
    const auto ledger = nlohmann::json::parse(in, nullptr, false);
    if (!ledger.is_array()) {
        std::cerr << "bench: no ledger at " << options.ledger << "\n";
        return 1;
    }
    auto http = Connect();
    long acked = 0, lost = 0;
    for (const auto& player : ledger) {
        acked += player["acked"].get<long>();
        httplib::Result result{nullptr, httplib::Error::Unknown};
        const std::string uid = player["uid"];
        if (options.kind == "scratch") {
            result = http->Get("/v1/db/user-public/" + uid,
                               {{"Authorization", "Bearer " + player["token"].get<std::string>()}});
        } else {
            result = http->Get("/users/" + uid);
        }
        const auto record = result && result->status == 200 ? nlohmann::json::parse(result->body, nullptr, false)
                                                            : nlohmann::json();
        for (size_t k = 0; k < KEYS.size(); ++k) {
            const long want = player["lastAcked"][k].get<long>();
            if (want < 0) continue;
            long have = -1;
            if (record.is_object() && record.contains(KEYS[k]) && record[KEYS[k]].is_number()) {
                have = record[KEYS[k]].get<long>();
            }
            // The values of key k are k, k + K, k + 2K, ...; the ones above what survived are lost.
            const long K = static_cast<long>(KEYS.size());
            if (have < want) lost += have >= 0 ? (want - have) / K : (want - static_cast<long>(k)) / K + 1;
        }
    }
    std::cout << nlohmann::json{{"acked", acked}, {"lost", lost}, {"durable", acked - lost}}.dump() << "\n";
    return 0;
}

bool ParseOptions(int& argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
        if (arg == "--kind") options.kind = next();
        else if (arg == "--url") {
            const std::string url = next();
            const auto colon = url.rfind(':');
            options.port = colon == std::string::npos ? 0 : std::atoi(url.c_str() + colon + 1);
        } else if (arg == "--ledger") options.ledger = next();
        else if (arg == "--seconds") options.seconds = std::atof(next().c_str());
        else if (arg == "--rate") options.rate = std::atof(next().c_str());
        else if (arg == "--verify") options.verify = true;
        else if (arg == "--clients") {
            options.clients.clear();
            std::stringstream list(next());
            for (std::string item; std::getline(list, item, ',');) options.clients.push_back(std::atoi(item.c_str()));
        } else rest.push_back(argv[i]);
    }
    for (size_t i = 0; i < rest.size(); ++i) argv[i] = rest[i];
    argc = static_cast<int>(rest.size());
    const bool clientsFit = std::all_of(options.clients.begin(), options.clients.end(),
                                        [](int n) { return n >= 1 && n <= MAX_CLIENTS; });
    return options.port > 0 && !options.ledger.empty() && clientsFit &&
           (options.kind == "scratch" || options.kind == "json-server");
}

}  // namespace

int main(int argc, char** argv) {
    if (!ParseOptions(argc, argv)) {
        std::cerr << "usage: bench_CloudLoad --kind scratch|json-server --url http://127.0.0.1:PORT --ledger FILE "
                     "[--verify] [--clients 1,16,64] [--seconds S] [--rate R]\n";
        return 2;
    }
    if (options.verify) return Verify();
    if (!SetUpPlayers()) return 1;
    for (const int clients : options.clients) {
        benchmark::RegisterBenchmark(("writes/clients:" + std::to_string(clients)).c_str(),
                                     [clients](benchmark::State& state) { ClosedLoop(state, clients); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    if (options.rate > 0) {
        benchmark::RegisterBenchmark(("writes/fixed_rate:" + std::to_string(static_cast<int>(options.rate))).c_str(),
                                     FixedRate)
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kSecond);
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    SaveLedger();
    return 0;
}
