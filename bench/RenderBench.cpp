// One frame of a 200-widget screen (goal: at most 1 ms), told apart honestly:
//   BM_DrawList200          walking the tree into a draw list only
//   BM_Frame200Still        draw list + headless render of an unchanged screen
//                           (the dirty rectangle is empty: nothing is rasterised)
//   BM_Frame200CounterTick  draw list + render with one amount text changing
//                           every frame (a count-up): a new text raster and a
//                           small dirty rectangle
//   BM_Frame200FullRaster   draw list + a full software raster of 540 x 960
//   BM_ArtBuild             drawing every atlas for density 0.5 (start-up)
// Start-up of the gallery to its first frame is a timed command:
//   time build/rel/apps/scratch --gallery --headless --frames 1
#include <benchmark/benchmark.h>

#include <string>

#include "engine/core/Log.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/DrawListBuilder.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "game/art/Art.h"

namespace {
// Lays out one synthetic screen and times the stages between its object tree and the pixels. Each
// frame benchmark owns a Screen, whose constructor first makes sure the shared art exists, and
// then runs builder, draw list and renderer in that order: Build fills the list that Render draws.
// The benchmarks differ in what changes between frames and in whether the renderer may work
// incrementally. The art benchmark needs no screen and fills an Assets of its own.
constexpr float DENSITY = 0.5f;

// The flag makes the shared art a cost paid once per process, by whichever Screen is constructed
// first. Screens are made before the timed loops, so the build is not counted in a frame.
void EnsureArt() {
    static bool built = false;
    if (!built) Art::BuildAll(Assets::Get(), DENSITY);
    built = true;
}

// A lobby-like screen: a backdrop, 20 panels under fade groups, each with a
// thumbnail, a title picture, 3 icons, 3 texts and 2 buttons: 1 + 20 * 10 = 201 graphics.
struct Screen {
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = nullptr;
    // The first text of panel 0, picked out in the constructor's loop for BM_Frame200CounterTick
    // to change.
    Text* counter = nullptr;

    Screen() {
        EnsureArt();
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Object* bg = canvas->AddChild("Backdrop");
        bg->rect.anchorMin = {0, 0};
        bg->rect.anchorMax = {1, 1};
        bg->rect.sizeDelta = {0, 0};
        bg->AddComponent<Image>()->sprite = "UI/Backdrop";
        for (int i = 0; i < 20; ++i) {
            Object* panel = canvas->AddChild("Panel" + std::to_string(i));
            panel->rect.anchorMin = panel->rect.anchorMax = {0, 0};
            panel->rect.pivot = {0, 0};
            // Two columns of ten rows, with i / 2 an integer division: panel 7 is in column 1, row
            // 3, at {550, 595}. The last panel ends at 1040 by 1880.
            panel->rect.anchoredPosition = {40.f + (i % 2) * 510, 40.f + (i / 2) * 185};
            panel->rect.sizeDelta = {490, 175};
            panel->AddComponent<FadeGroup>()->alpha = 0.95f;
            auto* img = panel->AddComponent<Image>();
            img->sprite = "uiAtlas/Panel";
            const std::string game = Art::GAMES[static_cast<size_t>(i) % Art::GAMES.size()];
            // Anchors and pivot at zero make pos an offset from the panel's own zero corner. The
            // object is returned so that the caller can attach its graphic.
            auto child = [&](const std::string& name, Vec2 pos, Vec2 size) {
                Object* o = panel->AddChild(name);
                o->rect.anchorMin = o->rect.anchorMax = {0, 0};
                o->rect.pivot = {0, 0};
                o->rect.anchoredPosition = pos;
                o->rect.sizeDelta = size;
                return o;
            };
            child("Thumb", {10, 10}, {180, 150})->AddComponent<Image>()->sprite = "Cards/thumbs/" + game + "_thumb";
            child("Title", {200, 10}, {280, 60})->AddComponent<Image>()->sprite = "Cards/titles/" + game + "_en_us";
            // The icon number wraps at 15, so panel 14 shows icons 14, 0 and 1.
            for (int k = 0; k < 3; ++k)
                child("Icon" + std::to_string(k), {200.f + k * 50, 80}, {44, 44})->AddComponent<Image>()->sprite =
                    "cardIcons/" + std::to_string((i + k) % 15);
            for (int k = 0; k < 3; ++k) {
                auto* t = child("Text" + std::to_string(k), {360, 70.f + k * 30}, {120, 30})->AddComponent<Text>();
                t->SetFontSize(24);
                t->SetText(k == 0 ? "Lv " + std::to_string(i) : k == 1 ? "1.2K <sprite=\"DiamondAsset\" index=0>" : "Open");
                if (i == 0 && k == 0) counter = t;
            }
            for (int k = 0; k < 2; ++k)
                child("Button" + std::to_string(k), {200.f + k * 140, 128}, {130, 40})->AddComponent<Image>()->sprite =
                    k ? "uiAtlas/Button_Green" : "uiAtlas/Button_Gold";
        }
        // One step here keeps the first-frame work of the new components out of the timed loops,
        // which never step the scene.
        scene.Step(1.0 / 60);
    }
};

void BM_DrawList200(benchmark::State& state) {
    Screen s;
    DrawListBuilder builder;
    DrawList list;
    // An untimed first build, so that work done only once is not averaged into the loop.
    builder.Build(*s.canvas, DENSITY, list);
    for (auto _ : state) {
        builder.Build(*s.canvas, DENSITY, list);
        benchmark::DoNotOptimize(list.quads.data());
    }
    state.counters["graphics"] = static_cast<double>(builder.GraphicsVisited());
    state.counters["quads"] = static_cast<double>(list.quads.size());
}
BENCHMARK(BM_DrawList200)->Unit(benchmark::kMicrosecond);

void BM_Frame200Still(benchmark::State& state) {
    Screen s;
    DrawListBuilder builder;
    DrawList list;
    HeadlessRenderer renderer(540, 960);
    builder.Build(*s.canvas, DENSITY, list);
    // The first render has no earlier frame to compare with. Left to the loop, its full drawing
    // would be counted among the still frames.
    renderer.Render(list);
    for (auto _ : state) {
        builder.Build(*s.canvas, DENSITY, list);
        renderer.Render(list);
    }
    // Describes the last frame only; zero here confirms that the loop measured unchanged frames.
    state.counters["drawnPixels"] = static_cast<double>(renderer.LastDrawnPixels());
}
BENCHMARK(BM_Frame200Still)->Unit(benchmark::kMicrosecond);

void BM_Frame200CounterTick(benchmark::State& state) {
    Screen s;
    DrawListBuilder builder;
    DrawList list;
    HeadlessRenderer renderer(540, 960);
    builder.Build(*s.canvas, DENSITY, list);
    renderer.Render(list);
    int value = 0;
    for (auto _ : state) {
        // Counting up makes each text differ from the one before: the screen starts with "Lv 0"
        // and the first pass sets "Lv 1", so no pass turns into a still frame.
        s.counter->SetText("Lv " + std::to_string(++value));
        builder.Build(*s.canvas, DENSITY, list);
        renderer.Render(list);
        // Of the frame loops only this one makes new text, and it closes the text cache's frame
        // after the list has been rendered.
        TextCache::Get().EndFrame();
    }
    state.counters["drawnPixels"] = static_cast<double>(renderer.LastDrawnPixels());
}
BENCHMARK(BM_Frame200CounterTick)->Unit(benchmark::kMicrosecond);

void BM_Frame200FullRaster(benchmark::State& state) {
    Screen s;
    DrawListBuilder builder;
    DrawList list;
    HeadlessRenderer renderer(540, 960);
    // Without this the unchanged screen would leave nothing to draw after the first pass, as in
    // BM_Frame200Still.
    renderer.SetIncremental(false);
    for (auto _ : state) {
        builder.Build(*s.canvas, DENSITY, list);
        renderer.Render(list);
    }
    state.counters["drawnPixels"] = static_cast<double>(renderer.LastDrawnPixels());
}
BENCHMARK(BM_Frame200FullRaster)->Unit(benchmark::kMillisecond);

void BM_ArtBuild(benchmark::State& state) {
    int sprites = 0;
    for (auto _ : state) {
        // A fresh set for each pass, so that every build starts from nothing and the shared art
        // stays untouched. Its destruction falls inside the timing too.
        Assets assets;
        sprites = Art::BuildAll(assets, DENSITY).sprites;
    }
    state.counters["sprites"] = sprites;
}
BENCHMARK(BM_ArtBuild)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
    // Set before the benchmarks run, so that lesser messages are not logged during the timed
    // passes.
    Log::SetLevel(spdlog::level::warn);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
