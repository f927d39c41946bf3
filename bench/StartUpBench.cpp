// Cold start to the first frame of the home screen (the lobby), headless at 540 x 960
// on the embedded cloud: the app and its framebuffer, the pictures (from the
// data folder's cache, as on every launch after the first), the start-up
// chain from sign-in to the home screen, and that screen's first frame.
// Each run starts from a copy of a prepared data folder, so the cloud file,
// the session and the picture cache are on disk as a launch finds them:
//   Returning  a player who accepted the terms: no stop at the consent
//   NewPlayer  no account yet: sign-up, the template, the consent accepted at once
// The process's own start (loading the program, fonts) is not counted.
//   bench_StartUpBench --benchmark_repetitions=5
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/Button.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/progression/Lobby.h"
#include "game/screens/ArtCache.h"
#include "game/screens/ConsentScreen.h"
#include "game/screens/PlayerStart.h"

namespace fs = std::filesystem;

namespace {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";
constexpr int MAX_FRAMES = 6000;

// One launch on dataDir; true once the home screen has drawn its first frame.
bool Launch(const std::string& dataDir, bool acceptConsent) {
    Anonymous::Reset();
    GoogleSignIn::Reset();
    AppOptions o;
    o.headless = true;
    o.drawArt = [dataDir](Assets& assets, float density) { return ArtCache::Draw(assets, density, dataDir); };
    App app(o);
    if (!app.Start()) return false;
    PlayerStart::Options options;
    options.dataDir = dataDir;
    options.play.seed = 5;
    if (!PlayerStart::Begin(app.CanvasRoot(), options, ASSETS)) return false;
    for (int frame = 0; frame < MAX_FRAMES; ++frame) {
        app.RunFrames(1);
        if (Lobby::instance && Lobby::instance->IsShown()) {
            app.RunFrames(1);
            return true;
        }
        Object* consent = app.CanvasRoot().Find("Startup/TermScreen");
        if (acceptConsent && consent && consent->IsActiveInHierarchy())
            consent->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>()->Press();
        MainThread::Drain();
    }
    return false;
}

struct Folders {
    fs::path root = fs::temp_directory_path() / ("startup-bench-" + std::to_string(::getpid()));
    fs::path artOnly = root / "art-only";     // the picture cache alone
    fs::path returning = root / "returning";  // a player who has launched and accepted
    Folders() {
        fs::remove_all(root);
        fs::create_directories(artOnly);
        if (!Launch(returning.string(), true)) LOG_ERROR("bench: the first launch did not reach the home screen");
        MainThread::Drain();
        fs::copy(returning / "cache", artOnly / "cache", fs::copy_options::recursive);
    }
    ~Folders() { fs::remove_all(root); }
};

Folders& Prepared() {
    static Folders folders;
    return folders;
}

void Run(benchmark::State& state, const fs::path& from, bool acceptConsent) {
    const fs::path run = Prepared().root / "run";
    Log::SetLevel(spdlog::level::warn);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(run);
        fs::copy(from, run, fs::copy_options::recursive);
        state.ResumeTiming();
        if (!Launch(run.string(), acceptConsent)) state.SkipWithError("the home screen did not show");
        state.PauseTiming();
        MainThread::Drain();
        state.ResumeTiming();
    }
}

void BM_ColdStartToHome_Returning(benchmark::State& state) { Run(state, Prepared().returning, false); }
void BM_ColdStartToHome_NewPlayer(benchmark::State& state) { Run(state, Prepared().artOnly, true); }
BENCHMARK(BM_ColdStartToHome_Returning)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
BENCHMARK(BM_ColdStartToHome_NewPlayer)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
