// The cloud clients as the game feels them: what one write costs the
// game's thread (an append to the device queue), and how fast each
// client's worker empties a backlog: the embedded one into its own file,
// the remote one to a loopback scratch-cloud (in-process, on SQLite).
// Every figure is items (writes) per second, on the wall clock.
//
//   bench_CloudClientBench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <thread>

#include "backend/api/CloudServer.h"
#include "backend/api/CloudService.h"
#include "backend/auth/Accounts.h"
#include "backend/store/TreeStore.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "platform/cloud/CloudSession.h"
#include "platform/cloud/DeviceFiles.h"
#include "platform/cloud/EmbeddedCloud.h"
#include "platform/cloud/RemoteCloud.h"

namespace {

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "scratch-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
        path = pattern;
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::string path;
};

template <typename Predicate>
bool Await(Predicate done, double seconds = 120) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        MainThread::Drain();
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::yield();
    }
    return true;
}

std::unique_ptr<EmbeddedCloud> SignedInEmbedded(const std::string& folder, benchmark::State& state) {
    std::string error;
    auto cloud = EmbeddedCloud::Open(folder, SCRATCH_SOURCE_DIR "/assets/cloud", error);
    if (!cloud) {
        state.SkipWithError(error.c_str());
        return nullptr;
    }
    cloud->SignInAnonymously([](const AuthResult&) {});
    MainThread::Drain();
    if (!cloud->CurrentUser()) {
        state.SkipWithError("no sign-in");
        return nullptr;
    }
    return cloud;
}

// What a write of the embedded cloud costs the game's thread: the append to
// the device queue (the worker applies it meanwhile).
void BM_EmbeddedSet(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Folder data;
    auto cloud = SignedInEmbedded(data.path, state);
    if (!cloud) return;
    Reference coins = cloud->GetReference("user-public/" + cloud->CurrentUser()->userId + "/coins");
    double value = 0;
    for (auto _ : state) coins.SetValueAsync(value++);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EmbeddedSet)->Unit(benchmark::kMicrosecond)->UseRealTime()->Iterations(2000);  // the worker applies them all before the next case

// A burst of state.range(0) writes, from the first queued to the last one
// durable in the tree: the worker's rate.
void BM_EmbeddedBurstApplied(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Folder data;
    auto cloud = SignedInEmbedded(data.path, state);
    if (!cloud) return;
    Reference record = cloud->GetReference("user-public/" + cloud->CurrentUser()->userId);
    const int writes = static_cast<int>(state.range(0));
    int value = 0;
    for (auto _ : state) {
        for (int i = 0; i < writes; ++i) record.Child(i % 2 ? "coins" : "gems").SetValueAsync(value++);
        if (!Await([&] { return cloud->QueuedWrites() == 0; })) return state.SkipWithError("the burst was not applied");
    }
    state.SetItemsProcessed(state.iterations() * writes);
}
BENCHMARK(BM_EmbeddedBurstApplied)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

// What a write costs the game's thread on the remote cloud: the append to
// the device queue. No server listens, and the worker's first retry is far
// off, so only appends are measured.
void BM_RemoteQueuedSet(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Folder data;
    const std::string url = "http://127.0.0.1:9";   // discard port: nothing answers
    SavedSession session{"AAAAAAAAAAAAAAAAAAAAAAAAAAAA", "", "id", "refresh", 4102444800};
    std::string error;
    if (!DeviceFiles::WriteAtomically(RemoteCloud::FilePrefix(data.path, url) + "-session.json",
                                      CloudSession::Format(session), error)) {
        return state.SkipWithError(error.c_str());
    }
    RemoteCloud::Options options;
    options.firstRetry = std::chrono::hours(1);
    auto cloud = RemoteCloud::Open(data.path, url, error, options);
    if (!cloud) return state.SkipWithError(error.c_str());
    Reference coins = cloud->GetReference("user-public/" + session.uid + "/coins");
    double value = 0;
    for (auto _ : state) coins.SetValueAsync(value++);
    state.SetItemsProcessed(state.iterations());
    state.counters["queued"] = static_cast<double>(cloud->QueuedWrites());
}
BENCHMARK(BM_RemoteQueuedSet)->Unit(benchmark::kMicrosecond)->UseRealTime();

// A backlog of state.range(0) writes made offline, sent once the server is
// reachable: from the first write queued to the last one acknowledged.
void BM_RemoteBacklogSent(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    spdlog::set_level(spdlog::level::warn);
    Folder server, data;
    auto store = backend::OpenTreeStore("sqlite:" + server.path + "/cloud.db");
    if (!store) return state.SkipWithError("no store");
    backend::Accounts accounts(**store, "bench-secret-0123456789abcdef0123456789", std::nullopt);
    backend::CloudService service(**store, accounts);
    backend::StudioWeb web(SCRATCH_SOURCE_DIR "/assets/web");
    backend::ServerOptions serverOptions;
    serverOptions.logRequests = false;
    backend::CloudServer http(service, web, serverOptions);
    const int port = http.Bind();
    if (port < 0) return state.SkipWithError("cannot listen");
    std::thread serving([&] { http.Run(); });
    {
        std::string error;
        auto cloud = RemoteCloud::Open(data.path, "http://127.0.0.1:" + std::to_string(port), error);
        if (!cloud) {
            state.SkipWithError(error.c_str());
        } else {
            bool signedIn = false;
            cloud->SignInAnonymously([&](const AuthResult& r) { signedIn = r.IsCompleted(); });
            Await([&] { return signedIn; });
            Reference record = cloud->GetReference("user-public/" + cloud->CurrentUser()->userId);
            const int writes = static_cast<int>(state.range(0));
            int value = 0;
            for (auto _ : state) {
                for (int i = 0; i < writes; ++i) record.Child(i % 2 ? "coins" : "gems").SetValueAsync(value++);
                if (!Await([&] { return cloud->QueuedWrites() == 0; })) {
                    state.SkipWithError("the backlog was not sent");
                    break;
                }
            }
            state.SetItemsProcessed(state.iterations() * writes);
        }
    }
    http.Stop();
    serving.join();
    (*store)->Close();
}
BENCHMARK(BM_RemoteBacklogSent)->Arg(200)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
