// What the exact odds of a card cost: the odds page computes them on the
// main thread when a configuration or tier is first shown, so one tier (its
// five bets) must take far less than a frame (16.7 ms).
#include <benchmark/benchmark.h>

#include <array>

#include "game/play/CardOdds.h"

namespace {
void BM_ExactCardOdds(benchmark::State& state) {
    const CardTuning tuning;
    for (auto _ : state) benchmark::DoNotOptimize(ExactCardOdds(tuning, 10000));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactCardOdds);

void BM_ExactOddsOfATier(benchmark::State& state) {
    const CardTuning tuning;
    const std::array<double, 5> bets{10000, 20000, 30000, 40000, 50000};
    for (auto _ : state)
        for (const double bet : bets) benchmark::DoNotOptimize(ExactCardOdds(tuning, bet));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ExactOddsOfATier);
}  // namespace

BENCHMARK_MAIN();
