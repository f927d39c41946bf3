// Raising a hub event with five listeners: the cost every coin change,
// bet and card pays for its notification.
#include <benchmark/benchmark.h>

#include "engine/core/Signal.h"
#include "game/core/EventManager.h"

namespace {
// Three loops time raising an event: through the hub with five object-and-method subscriptions, on
// a bare signal with five lambdas, and through the hub with nobody subscribed. Subscribing stays
// outside the timed loops, and the count the listeners bump is read afterwards so that their work
// has a visible result.
struct Listener {
    int heard = 0;
    void Hear() { ++heard; }
};

void BM_RaiseFiveMethodListeners(benchmark::State& state) {
    EventManager hub;
    Listener listeners[5];
    // Declared after the hub and the listeners, so it is destroyed before either of them.
    Subscriptions subs;
    for (auto& l : listeners) subs.Add(hub.OnAddCoins, &l, &Listener::Hear);
    for (auto _ : state) hub.CallAddCoins();
    benchmark::DoNotOptimize(listeners[4].heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseFiveMethodListeners)->Unit(benchmark::kNanosecond);

void BM_RaiseFiveFunctionListeners(benchmark::State& state) {
    Signal<void()> event;
    int heard = 0;
    for (int i = 0; i < 5; ++i) event.Subscribe(nullptr, [&heard] { ++heard; });
    for (auto _ : state) event.Invoke();
    benchmark::DoNotOptimize(heard);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseFiveFunctionListeners)->Unit(benchmark::kNanosecond);

void BM_RaiseWithoutListeners(benchmark::State& state) {
    EventManager hub;
    for (auto _ : state) hub.CallSpin();
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RaiseWithoutListeners)->Unit(benchmark::kNanosecond);
}  // namespace

BENCHMARK_MAIN();
