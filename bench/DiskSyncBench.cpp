// What the data disk allows a durable commit, apart from any database: the
// latency of one 4 KB write followed by fdatasync, 10,000 times, in the
// folder given (the data folder: TMPDIR or /tmp unless DISK_BENCH_DIR says).
//   Append     each write grows the file, as a WAL being filled does: the
//              sync also carries the new size and blocks (a journal commit)
//   Overwrite  the same 4 KB rewritten in a file already written in full,
//              as a reused WAL: the sync carries only the data
// with background:0 alone, background:8 beside eight threads that each append
// and fdatasync files of their own without a pause (another store's load).
// Counters: p50, p99, p99.9 and max in milliseconds.
//   build/<dir>/bench/bench_DiskSyncBench
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t BLOCK = 4096;
constexpr int SYNCS = 10000;
// The background writers start their files again past this, so they never fill the disk.
constexpr off_t BACKGROUND_FILE_BYTES = 64 * 1024 * 1024;

std::filesystem::path Folder() {
    const char* dir = std::getenv("DISK_BENCH_DIR");
    return dir != nullptr ? std::filesystem::path(dir) : std::filesystem::temp_directory_path();
}

bool WriteBlock(int fd, off_t at) {
    static const std::string block(BLOCK, 'x');
    return ::pwrite(fd, block.data(), BLOCK, at) == static_cast<ssize_t>(BLOCK);
}

void Sync(benchmark::State& state, bool append) {
    const int background = static_cast<int>(state.range(0));
    const std::string base = (Folder() / ("scratch-disk-bench-" + std::to_string(getpid()))).string();
    std::atomic<bool> running = true;
    std::vector<std::thread> others;
    for (int t = 0; t < background; ++t) {
        others.emplace_back([&, t] {
            const std::string name = base + "-bg" + std::to_string(t);
            const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0600);
            for (off_t at = 0; fd >= 0 && running; at += BLOCK) {
                if (at >= BACKGROUND_FILE_BYTES) {
                    at = 0;
                    if (::ftruncate(fd, 0) != 0) break;
                }
                if (!WriteBlock(fd, at) || ::fdatasync(fd) != 0) break;
            }
            if (fd >= 0) ::close(fd);
            ::unlink(name.c_str());
        });
    }
    const std::string name = base + "-probe";
    const int fd = ::open(name.c_str(), O_CREAT | O_TRUNC | O_RDWR | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok && !append) {
        // Written in full and flushed once, so later syncs find every block allocated and its size unchanged.
        for (int i = 0; ok && i < 64; ++i) ok = WriteBlock(fd, static_cast<off_t>(i) * BLOCK);
        ok = ok && ::fsync(fd) == 0;
    }
    std::vector<double> latency;
    latency.reserve(SYNCS);
    for (auto _ : state) {
        latency.clear();
        for (int i = 0; ok && i < SYNCS; ++i) {
            const auto start = std::chrono::steady_clock::now();
            ok = WriteBlock(fd, append ? static_cast<off_t>(i) * BLOCK : 0) && ::fdatasync(fd) == 0;
            latency.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        }
    }
    running = false;
    for (std::thread& other : others) other.join();
    if (fd >= 0) ::close(fd);
    ::unlink(name.c_str());
    if (!ok || latency.empty()) {
        state.SkipWithError("write or fdatasync failed");
        return;
    }
    std::sort(latency.begin(), latency.end());
    auto at = [&](double q) { return latency[static_cast<std::size_t>(q * static_cast<double>(latency.size() - 1))]; };
    state.counters["p50_ms"] = at(0.50);
    state.counters["p99_ms"] = at(0.99);
    state.counters["p999_ms"] = at(0.999);
    state.counters["max_ms"] = latency.back();
    state.SetItemsProcessed(static_cast<long>(latency.size()));
}

void Append(benchmark::State& state) { Sync(state, true); }
void Overwrite(benchmark::State& state) { Sync(state, false); }

BENCHMARK(Append)->Arg(0)->Arg(8)->ArgName("background")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Overwrite)->Arg(0)->Arg(8)->ArgName("background")->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
