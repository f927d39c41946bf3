// A frame of 1,000 idle components: the scene's fixed cost per frame.
#include <benchmark/benchmark.h>

#include "engine/scene/Scene.h"

namespace {
// Times one step of a scene whose leaf objects each carry a component that only counts its frames,
// leaving the scene's own work as nearly the whole cost.
struct Idle : Component {
    int frames = 0;
    void OnFrame(float) override { ++frames; }
};

void BM_FrameOfIdleComponents(benchmark::State& state) {
    Scene scene(std::make_unique<ManualTimeSource>());
    const int count = static_cast<int>(state.range(0));
    // An argument of 1000 gives 100 groups of ten; a remainder would be dropped.
    for (int i = 0; i < count / 10; ++i) {
        Object* parent = scene.CreateObject("Group" + std::to_string(i));
        for (int j = 0; j < 10; ++j) parent->AddChild("Item" + std::to_string(j))->AddComponent<Idle>();
    }
    scene.Step(1.0 / 60);  // starts
    for (auto _ : state) scene.Step(1.0 / 60);
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_FrameOfIdleComponents)->Arg(1000)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
