// Tree store throughput: durable per-key SetValue from 1, 16 and 64 threads
// (group commit at work: the single-thread figure is one fsync per write),
// Read of a whole player record, and latency at a fixed rate: one write per
// millisecond spread over 16 threads, each timed from its scheduled moment
// (so a stall also counts against the writes queued behind it), the store
// alone without HTTP in front.
// TREE_BENCH_TRACE=FILE appends each fixed-rate write as "engine scheduled_ms
// latency_ms" after a line "# engine start <Unix time>", to see whether the
// tail is periodic or bunched, and to match it with the database's log.
// TREE_BENCH_PLAYERS=N first writes N whole player records and reopens the
// store, as a server restarted on a large database (plans and statistics
// made on the large table). RawSubtree overwrites one subtree of 20,000 and
// 100,000 leaves with SetRaw, the way an import or a big record lands.
// ProbeUnderLoad writes from 64 threads without a pause while a probe
// writes 1,000 times a second on 16 threads of its own, and gives the probe's tail beside the
// load's rate (bench/store-scale.sh runs it at 1k, 10k and 100k players).
// A new player's code: ReadCodeIndex reads the whole "user-ids" index (how
// a code was drawn unique before), ClaimCode creates one "user-codes" entry
// only if absent and the player's "user-ids" entry; the filled players each
// hold both.
// SQLite always (a file in a temporary folder); PostgreSQL too when
// SCRATCH_TEST_PG names a cluster (a fresh schema, dropped at the end).
//   build/<dir>/bench/bench_TreeStoreBench [--benchmark_filter=...]
#include "backend/store/TreeStore.h"

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

std::unique_ptr<backend::TreeStore> OpenOrDie(const std::string& url) {
    auto opened = backend::OpenTreeStore(url);
    if (!opened) {
        std::cerr << "bench: cannot open store: " << backend::ToString(opened.Error()) << "\n";
        std::exit(1);
    }
    return std::move(*opened);
}

bool Sql(const std::string& conninfo, const std::string& sql) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    PQsetNoticeProcessor(conn, [](void*, const char*) {}, nullptr);
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PGresult* result = PQexec(conn, sql.c_str());
        ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        PQclear(result);
    }
    PQfinish(conn);
    return ok;
}

// A player record of the size the game keeps: both halves, every key.
nlohmann::json PlayerRecord() {
    nlohmann::json pub = {{"coins", 150000.0}, {"gems", 25.0},       {"level", 12},
                          {"name", "Player"},  {"avatar-image", "a3"}, {"avatar-border", "b1"},
                          {"country-id", 31},  {"user-id", "123456789012"},
                          {"stats", {{"biggest-win", 9000.0}, {"cards-played", 420}, {"jackpots", 2}, {"wins", 133}}}};
    nlohmann::json priv = {{"age", "25"}, {"gender", "x"}, {"location", "BR"}, {"language", "pt_br"},
                           {"experience", 5120.0}, {"exp-multiplier", 1.0}, {"termsaccepted", true}, {"trophies", 7},
                           {"first-time-login", "01/02/2026 10:00:00"}, {"last-time-login", "03/02/2026 11:00:00"},
                           {"last-prize-claimed", ""}, {"last-spin-date", "03/02/2026 11:05:00"},
                           {"analytics", {{"sessions", 40}, {"daily-sessions", 3}, {"gems-spend", 60}, {"iap-spend", 4.99},
                                          {"iap-total", 1}, {"last-iap", "02/02/2026 09:00:00"}, {"videos-watched", 18}}}};
    for (int i = 0; i < 10; ++i) priv["card-unlocked"][std::to_string(i)] = i < 3;
    for (int d = 0; d < 7; ++d) priv["daily-streak"][std::to_string(d)] = d < 2;
    return {{"user-public", pub}, {"user-private", priv}};
}

void SetValuePerKey(benchmark::State& state, backend::TreeStore* store) {
    const std::string base = "user-public/bench" + std::to_string(state.thread_index()) + "/stats/k";
    int i = 0;
    for (auto _ : state) {
        auto result = store->SetValue(base + std::to_string(i % 1000), std::int32_t{i});
        if (!result) {
            state.SkipWithError(backend::ToString(result.Error()));
            break;
        }
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
}

void ReadPlayerRecord(benchmark::State& state, backend::TreeStore* store) {
    for (auto _ : state) {
        auto read = store->Read("players/u1");
        if (!read || read->is_null()) {
            state.SkipWithError("record missing");
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["leaves"] = benchmark::Counter(static_cast<double>(store->Read("players/u1")->flatten().size()),
                                                  benchmark::Counter::kAvgThreads);
    state.SetItemsProcessed(state.iterations());
}

constexpr int FIXED_RATE_THREADS = 16;
constexpr auto FIXED_RATE_PERIOD = std::chrono::microseconds(1000);  // the whole store's rate: 1,000 writes/s

// Open loop: write n is due at start + n periods and goes to thread
// n % 16, so each thread writes every 16 ms; a write that is late delays
// its thread's next ones, and their latency counts from when they were due.
// Starts the 16 threads, each writing to its own record "<name><thread>";
// fills latency (and due, when given) in milliseconds.
std::vector<std::thread> StartFixedRate(backend::TreeStore* store, const std::string& name, int total,
                                        std::chrono::steady_clock::time_point start, std::vector<double>& latency,
                                        std::vector<double>* due, std::atomic<int>& errors) {
    std::vector<std::thread> threads;
    for (int t = 0; t < FIXED_RATE_THREADS; ++t) {
        threads.emplace_back([=, &latency, &errors] {
            const std::string base = "user-public/" + name + std::to_string(t) + "/stats/k";
            for (int n = t; n < total; n += FIXED_RATE_THREADS) {
                const auto scheduled = start + n * FIXED_RATE_PERIOD;
                std::this_thread::sleep_until(scheduled);
                if (!store->SetValue(base + std::to_string(n % 12), std::int32_t{n})) ++errors;
                const auto at = static_cast<std::size_t>(n);
                if (due != nullptr) (*due)[at] = std::chrono::duration<double, std::milli>(scheduled - start).count();
                latency[at] = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - scheduled).count();
            }
        });
    }
    return threads;
}

void FixedRate(benchmark::State& state, backend::TreeStore* store, std::string engine) {
    using Clock = std::chrono::steady_clock;
    const char* tracePath = std::getenv("TREE_BENCH_TRACE");
    for (auto _ : state) {
        const auto seconds = std::chrono::duration<double>(state.range(0));
        const int total = static_cast<int>(seconds / FIXED_RATE_PERIOD);
        std::vector<double> due(total), latency(total);  // milliseconds
        std::atomic<int> errors = 0;
        const Clock::time_point start = Clock::now() + std::chrono::milliseconds(20);
        for (std::thread& thread : StartFixedRate(store, "rate", total, start, latency, &due, errors)) thread.join();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        if (tracePath != nullptr) {
            std::ofstream trace(tracePath, std::ios::app);
            const auto wallStart = std::chrono::system_clock::now() - (Clock::now() - start);
            trace << "# " << engine << " start " << std::fixed
                  << std::chrono::duration<double>(wallStart.time_since_epoch()).count() << std::defaultfloat << '\n';
            for (int n = 0; n < total; ++n) trace << engine << ' ' << due[n] << ' ' << latency[n] << '\n';
        }
        std::vector<double> sorted = latency;
        std::sort(sorted.begin(), sorted.end());
        auto at = [&](double q) { return sorted[static_cast<std::size_t>(q * static_cast<double>(sorted.size() - 1))]; };
        state.counters["p50_ms"] = at(0.50);
        state.counters["p99_ms"] = at(0.99);
        state.counters["p999_ms"] = at(0.999);
        state.counters["max_ms"] = sorted.back();
        state.counters["errors"] = errors.load();
        state.SetItemsProcessed(total);
    }
}

constexpr int LOAD_THREADS = 64;

// The tail a player feels under load: 64 threads write per key as fast as
// their commits come back while a probe writes 1,000 times a second, as
// FixedRate does (16 threads of its own, each write timed from its
// scheduled moment). Reports the load's writes/s meanwhile and the probe's
// p50, p99 and max.
void ProbeUnderLoad(benchmark::State& state, backend::TreeStore* store) {
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        const auto seconds = std::chrono::duration<double>(state.range(0));
        const int total = static_cast<int>(seconds / FIXED_RATE_PERIOD);
        std::vector<double> latency(static_cast<std::size_t>(total));
        std::atomic<bool> loading = true;
        std::atomic<long> loadWrites = 0;
        std::atomic<int> errors = 0;
        const Clock::time_point start = Clock::now() + std::chrono::milliseconds(50);
        std::vector<std::thread> load;
        for (int t = 0; t < LOAD_THREADS; ++t) {
            load.emplace_back([&, t] {
                const std::string base = "user-public/load" + std::to_string(t) + "/stats/k";
                std::this_thread::sleep_until(start);
                for (int i = 0; loading; ++i) {
                    if (store->SetValue(base + std::to_string(i % 12), std::int32_t{i})) ++loadWrites;
                    else ++errors;
                }
            });
        }
        for (std::thread& thread : StartFixedRate(store, "probe", total, start, latency, nullptr, errors)) thread.join();
        const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
        const long written = loadWrites.load();
        loading = false;
        for (std::thread& thread : load) thread.join();
        state.SetIterationTime(elapsed);
        std::sort(latency.begin(), latency.end());
        auto at = [&](double q) { return latency[static_cast<std::size_t>(q * static_cast<double>(latency.size() - 1))]; };
        state.counters["load_writes_per_s"] = static_cast<double>(written) / elapsed;
        state.counters["probe_p50_ms"] = at(0.50);
        state.counters["probe_p99_ms"] = at(0.99);
        state.counters["probe_max_ms"] = latency.back();
        state.counters["errors"] = static_cast<double>(errors.load());
    }
}

// A subtree of `leaves` keys under two levels, as a raw write carries it.
nlohmann::json WideSubtree(int leaves, int round) {
    nlohmann::json subtree = nlohmann::json::object();
    for (int i = 0; i < leaves; ++i) subtree["g" + std::to_string(i / 100)]["k" + std::to_string(i % 100)] = i + round;
    return subtree;
}

// Overwrites a subtree that already holds `leaves` keys: every row is both
// deleted-or-kept and written again, the case that grows with the square
// of the subtree when the delete compares each row with every new leaf.
void RawSubtree(benchmark::State& state, backend::TreeStore* store) {
    const int leaves = static_cast<int>(state.range(0));
    const std::string path = "imports/wide" + std::to_string(leaves);
    if (!store->SetRaw(path, WideSubtree(leaves, 0))) {
        state.SkipWithError("first write failed");
        return;
    }
    int round = 1;
    for (auto _ : state) {
        state.PauseTiming();
        nlohmann::json next = WideSubtree(leaves, round++);
        state.ResumeTiming();
        if (auto result = store->SetRaw(path, next); !result) {
            state.SkipWithError(backend::ToString(result.Error()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * leaves);
}

// A 12-digit player code, the same for the same number.
std::string Code(std::uint64_t n) {
    std::string digits = std::to_string((n * 7919 + 104729) % 1000000000000ull);
    return std::string(12 - digits.size(), '0') + digits;
}

void ReadCodeIndex(benchmark::State& state, backend::TreeStore* store) {
    for (auto _ : state) {
        auto read = store->Read("user-ids");
        if (!read) {
            state.SkipWithError(backend::ToString(read.Error()));
            break;
        }
        benchmark::DoNotOptimize(read);
    }
    state.counters["codes"] = static_cast<double>(store->Read("user-ids")->size());
}

void ClaimCode(benchmark::State& state, backend::TreeStore* store) {
    static std::atomic<std::uint64_t> next{1u << 30};  // past every filled player
    for (auto _ : state) {
        const std::uint64_t n = next++;
        const std::string uid = "new" + std::to_string(n), code = Code(n);
        auto claimed = store->Apply({{.path = "user-codes/" + code, .change = backend::Value{uid}, .onlyIfAbsent = true},
                                     {"user-ids/" + uid, backend::Value{code}}});
        if (!claimed && claimed.Error() != backend::Error::Exists) {
            state.SkipWithError(backend::ToString(claimed.Error()));
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
}

// N whole player records with their codes, 100 players to a transaction.
void FillPlayers(const std::string& url, int players) {
    auto store = OpenOrDie(url);
    const nlohmann::json record = PlayerRecord();
    std::vector<backend::Write> writes;
    for (int p = 0; p < players; ++p) {
        const std::string uid = "player" + std::to_string(p);
        writes.push_back({"user-public/" + uid, record["user-public"]});
        writes.push_back({"user-private/" + uid, record["user-private"]});
        writes.push_back({"user-ids/" + uid, backend::Value{Code(p)}});
        writes.push_back({"user-codes/" + Code(p), backend::Value{uid}});
        if (writes.size() == 400 || p + 1 == players) {
            if (auto result = store->Apply(writes); !result) {
                std::cerr << "bench: filling players failed: " << backend::ToString(result.Error()) << "\n";
                std::exit(1);
            }
            writes.clear();
        }
    }
}

void Register(const std::string& engine, backend::TreeStore* store) {
    if (!store->SetRaw("players/u1", PlayerRecord())) std::exit(1);
    benchmark::RegisterBenchmark((engine + "/SetValue").c_str(), SetValuePerKey, store)
        ->Threads(1)->Threads(16)->Threads(64)->UseRealTime()->MinTime(2.0);
    benchmark::RegisterBenchmark((engine + "/ReadPlayerRecord").c_str(), ReadPlayerRecord, store)
        ->Threads(1)->Threads(16)->UseRealTime();
    benchmark::RegisterBenchmark((engine + "/FixedRate1000").c_str(), FixedRate, store, engine)
        ->Arg(5)->ArgName("seconds")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((engine + "/ProbeUnderLoad").c_str(), ProbeUnderLoad, store)
        ->Arg(10)->ArgName("seconds")->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((engine + "/ReadCodeIndex").c_str(), ReadCodeIndex, store)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((engine + "/ClaimCode").c_str(), ClaimCode, store)->Threads(1)->Threads(16)->UseRealTime();
    benchmark::RegisterBenchmark((engine + "/RawSubtree").c_str(), RawSubtree, store)
        ->Arg(20000)->Arg(100000)->ArgName("leaves")->Iterations(2)->UseRealTime()->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* playersText = std::getenv("TREE_BENCH_PLAYERS");
    const int players = playersText != nullptr ? std::atoi(playersText) : 0;

    auto folder = std::filesystem::temp_directory_path() / ("scratch-store-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    const std::string sqliteUrl = "sqlite:" + (folder / "tree.db").string();
    if (players > 0) FillPlayers(sqliteUrl, players);
    auto sqlite = OpenOrDie(sqliteUrl);
    Register("Sqlite", sqlite.get());

    std::unique_ptr<backend::TreeStore> postgres;
    const char* pg = std::getenv("SCRATCH_TEST_PG");
    const std::string schema = "bench_" + std::to_string(getpid());
    if (pg != nullptr && *pg != '\0') {
        if (!Sql(pg, "CREATE SCHEMA " + schema)) {
            std::cerr << "bench: cannot create a schema in SCRATCH_TEST_PG\n";
            return 1;
        }
        const std::string pgUrl = std::string(pg) + " options='-csearch_path=" + schema + "'";
        if (players > 0) {
            FillPlayers(pgUrl, players);
            Sql(pgUrl, "ANALYZE tree_leaves");
        }
        postgres = OpenOrDie(pgUrl);
        Register("Postgres", postgres.get());
    }

    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    sqlite.reset();
    std::filesystem::remove_all(folder);
    if (postgres) {
        postgres.reset();
        Sql(pg, "DROP SCHEMA " + schema + " CASCADE");
    }
    return 0;
}
