// What scratching costs on a full-screen 1080 x 1920 cover: one brush stamp
// plus reading the erased fraction (what the player's finger costs per
// stamp), against a full recount of the cover (what every read would cost
// if the fraction were measured by scanning). The ratio is the point; the
// goal is a stamp at least 200 times cheaper than the scan.
//
// BM_ScratchFrameUpload is what a scratching frame sends to the window's
// texture (SDL's offscreen driver, the software renderer): the whole cover
// (arg 0, as before) against the box the frame's stroke changed (arg 1).
//
//   bench_ScratchBench --benchmark_counters_tabular=true
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/render/SdlRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/RectMath.h"

namespace {
struct FullScreenCover {
    Scene scene{std::make_unique<ManualTimeSource>()};
    ScratchSurface* surface = nullptr;

    explicit FullScreenCover(float brushScale) {
        Log::SetLevel(spdlog::level::warn);
        Object* canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        auto tree = Object::Detached(scene, "Cover");
        auto* s = tree->AddComponent<ScratchSurface>();
        s->coverSize = {1080, 1920};
        s->SetBrushScale({brushScale, brushScale});
        canvas->Adopt(std::move(tree));
        surface = s;
    }
};

// The stamp benchmarks keep the cover mostly covered, as on a card being
// scratched: an erased pixel is skipped, so a cover that had worn away
// would flatter the figures. The fresh cover is made outside the timing.
void KeepMostlyCovered(benchmark::State& state, FullScreenCover& cover) {
    if (cover.surface->ErasedFraction() < 0.5f) return;
    state.PauseTiming();
    cover.surface->Reset();
    state.ResumeTiming();
}

// Scattered stamps jump across the cover (every stamp lands on rows the
// cache has lost: the worst case).
Vec2 ScatteredPoint(int64_t i) {
    const float x = static_cast<float>((i * 37) % 1080);
    const float y = static_cast<float>((i * 53) % 1920);
    return {x, y};
}

// A finger's path: stamps half a radius apart along rows that zig-zag down
// the cover, as EraseLine places them during a drag.
Vec2 StrokePoint(int64_t i, float radius) {
    const float spacing = radius * 0.5f;
    const auto perRow = static_cast<int64_t>(1080 / spacing);
    const int64_t row = (i / perRow) % static_cast<int64_t>(1920 / radius);
    int64_t col = i % perRow;
    if (row % 2) col = perRow - 1 - col;
    return {static_cast<float>(col) * spacing, static_cast<float>(row) * radius};
}

float BrushScaleArg(const benchmark::State& state) { return static_cast<float>(state.range(0)) / 100; }

void BM_StampAndReadFraction_Stroke(benchmark::State& state) {
    FullScreenCover cover(BrushScaleArg(state));
    const float radius = cover.surface->Brush().radius * BrushScaleArg(state);
    int64_t i = 0;
    for (auto _ : state) {
        cover.surface->EraseAt(StrokePoint(i++, radius));
        benchmark::DoNotOptimize(cover.surface->ErasedFraction());
        KeepMostlyCovered(state, cover);
    }
    state.counters["brush_radius_px"] = radius;
}
BENCHMARK(BM_StampAndReadFraction_Stroke)->Arg(100)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

// The same stroke as the game draws it: one EraseLine a frame, here four
// stamps (what the auto-scratch's strokes lay down in a frame), then the
// fraction is read. Shown per stamp.
void BM_StampAndReadFraction_StrokeByLines(benchmark::State& state) {
    constexpr int STAMPS = 4;
    FullScreenCover cover(BrushScaleArg(state));
    const float radius = cover.surface->Brush().radius * BrushScaleArg(state);
    int64_t i = 0;
    for (auto _ : state) {
        const Vec2 a = StrokePoint(i, radius), b = StrokePoint(i + STAMPS - 1, radius);
        if (a.y == b.y) {
            cover.surface->EraseLine(a, b);  // stamps at exactly the stroke's points
        } else {
            for (int k = 0; k < STAMPS; ++k) cover.surface->EraseAt(StrokePoint(i + k, radius));  // the turn at a row's end
        }
        i += STAMPS;
        benchmark::DoNotOptimize(cover.surface->ErasedFraction());
        KeepMostlyCovered(state, cover);
    }
    state.counters["brush_radius_px"] = radius;
    state.counters["time_per_stamp"] =
        benchmark::Counter(STAMPS, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_StampAndReadFraction_StrokeByLines)->Arg(100)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

void BM_StampAndReadFraction_Scattered(benchmark::State& state) {
    FullScreenCover cover(BrushScaleArg(state));
    int64_t i = 0;
    for (auto _ : state) {
        cover.surface->EraseAt(ScatteredPoint(i++));
        benchmark::DoNotOptimize(cover.surface->ErasedFraction());
        KeepMostlyCovered(state, cover);
    }
    state.counters["brush_radius_px"] = cover.surface->Brush().radius * BrushScaleArg(state);
}
BENCHMARK(BM_StampAndReadFraction_Scattered)->Arg(100)->Arg(150)->Arg(300)->Unit(benchmark::kMicrosecond);

// Two stamps a pixel apart, over and over: the arithmetic alone, all in cache.
void BM_StampInCache(benchmark::State& state) {
    FullScreenCover cover(1);
    for (auto _ : state) {
        cover.surface->EraseLine({500, 500}, {500, 500});
        cover.surface->EraseLine({501, 500}, {501, 500});
        benchmark::DoNotOptimize(cover.surface->ErasedFraction());
    }
}
BENCHMARK(BM_StampInCache)->Unit(benchmark::kMicrosecond);

void BM_FullRecount(benchmark::State& state) {
    FullScreenCover cover(1);
    for (int64_t i = 0; i < 2000; ++i) cover.surface->EraseAt(ScatteredPoint(i));  // a partly scratched cover
    for (auto _ : state) benchmark::DoNotOptimize(cover.surface->RecountErased());
    state.counters["pixels"] = 1080.0 * 1920.0;
}
BENCHMARK(BM_FullRecount)->Unit(benchmark::kMicrosecond);
// One frame of a finger scratching the full-screen cover: a stroke of about
// 40 cover pixels (a brisk drag at 60 frames a second), then the frame drawn.
void BM_ScratchFrameUpload(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    SdlRenderer::Options o;
    o.software = true;
    o.vsync = false;
    auto renderer = SdlRenderer::Create(o);
    if (!renderer) {
        state.SkipWithError("no SDL video driver");
        return;
    }
    renderer->SetPartialUploads(state.range(0) != 0);
    FullScreenCover cover(1);
    const float radius = cover.surface->Brush().radius;
    DrawList list;
    DrawQuad q;
    q.pixels = cover.surface->Cover();
    q.source = {0, 0, 1080, 1920};
    q.axisX = {1080, 0};
    q.axisY = {0, 1920};
    q.color = Color::White();
    q.clip = {0, 0, 1080, 1920};
    list.quads.push_back(q);
    renderer->Render(list);
    const uint64_t startBytes = renderer->BytesUploaded();
    int64_t i = 0, frames = 0;
    for (auto _ : state) {
        const Vec2 a = StrokePoint(i, radius), b = StrokePoint(i + 4, radius);
        cover.surface->EraseLine(a, b);
        i += 5;
        list.quads[0].pixels = cover.surface->Cover();
        list.quads[0].version = cover.surface->Cover()->version;
        renderer->Render(list);
        ++frames;
        KeepMostlyCovered(state, cover);
    }
    state.counters["bytes_per_frame"] =
        static_cast<double>(renderer->BytesUploaded() - startBytes) / static_cast<double>(std::max<int64_t>(frames, 1));
}
BENCHMARK(BM_ScratchFrameUpload)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
