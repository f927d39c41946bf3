// How many cards a second the pure generator deals on one core (goal: at
// least ten million), alone and together with the payout rules the simulator
// applies to every card.
#include <benchmark/benchmark.h>

#include "engine/core/Log.h"
#include "engine/time/Random.h"
#include "game/play/CardGenerator.h"
#include "game/play/Payout.h"

namespace {
void BM_GenerateCard(benchmark::State& state) {
    const CardGenerator generator{CardTuning{}};
    Random random(42);
    CardOutcome card;
    for (auto _ : state) {
        generator.Generate(random, card);
        benchmark::DoNotOptimize(card);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateCard);

void BM_GenerateAndSettleCard(benchmark::State& state) {
    const CardTuning tuning;
    const CardGenerator generator{tuning};
    Random random(42);
    CardOutcome card;
    double paid = 0;
    for (auto _ : state) {
        generator.Generate(random, card);
        paid += SettleCard(card, 10000, tuning, 1.0f).payout;
    }
    benchmark::DoNotOptimize(paid);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_GenerateAndSettleCard);
}  // namespace

int main(int argc, char** argv) {
    Log::SetLevel(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
