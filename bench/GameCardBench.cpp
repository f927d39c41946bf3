// One full automatic card on the real game screen, headless: the scripted
// strokes of both areas, the fixed-step checks, the settling and the 0.8 s
// wait up to the next card being dealt, on 60 fps frames of a manual clock
// (no drawing). Reports the frames one card takes and the time they cost.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/scene/Scene.h"
#include "engine/time/Random.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/RectMath.h"
#include "game/core/DAO.h"
#include "game/core/EventManager.h"
#include "game/core/GameSetup.h"
#include "game/play/GameController.h"
#include "game/screens/Screens.h"
#include "platform/cloud/JsonSnapshot.h"

namespace {
constexpr double FRAME = 1.0 / 60;

struct Counter {
    int count = 0;
    void Hit() { ++count; }
};

void AutomaticCard(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Scene scene(std::make_unique<ManualTimeSource>());
    Object* core = scene.CreateObject("GameState");
    core->AddComponent<EventManager>();
    core->AddComponent<DAO>();
    const std::string cloud = std::string(SCRATCH_SOURCE_DIR) + "/assets/cloud/";
    SnapshotPtr config = JsonSnapshot::FromFile(cloud + "game-variables.json");
    SnapshotPtr setup = JsonSnapshot::FromFile(cloud + "new-user-setup.json");
    if (!config || !setup || GameSetup::SetupGame(config.get(), setup->Child("user-private").get(), *DAO::instance)) {
        state.SkipWithError("the shipped configuration does not load");
        return;
    }
    Random::Shared().Seed(42);
    Object* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    const Screens::Loaded loaded = Screens::LoadSubsystem(*canvas, "play");
    if (!loaded.Ok()) {
        state.SkipWithError(loaded.errors.front().c_str());
        return;
    }
    loaded.screens.front()->SetActive(true);
    scene.Advance(FRAME, FRAME);
    GameController& gc = *GameController::instance;
    Counter dealt;
    Subscriptions subs;
    subs.Add(EventManager::instance->OnStartNewGame, &dealt, &Counter::Hit);
    gc.btnAutoScratch->Press();

    int64_t frames = 0, cards = 0;
    for (auto _ : state) {
        DAO::instance->coins = 1e12;  // never runs out
        const int before = dealt.count;
        while (dealt.count == before) {
            scene.Step(FRAME);
            ++frames;
            if (frames > 100000) {
                state.SkipWithError("the automatic cycle stopped");
                return;
            }
        }
        ++cards;
    }
    state.counters["frames_per_card"] = benchmark::Counter(double(frames) / double(std::max<int64_t>(cards, 1)));
    state.counters["game_seconds_per_card"] = benchmark::Counter(double(frames) * FRAME / double(std::max<int64_t>(cards, 1)));
    state.SetItemsProcessed(cards);
}
}  // namespace

BENCHMARK(AutomaticCard)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
