// A frame of a 200-widget screen without drawing: the scene frame (with the
// canvas's layout pass) plus routing of pointer input, and its parts.
//
//   build/<dir>/bench/bench_WidgetFrameBench
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/Button.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/InputSystem.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/ScrollView.h"
#include "engine/widgets/Slider.h"
#include "engine/widgets/Text.h"

namespace {
// Both anchors and the pivot sit at the parent's (0, 0) corner, so x and y are the offset of the
// box's own (0, 0) corner. As the anchors coincide nothing stretches, and sizeDelta is the size
// itself.
Object* Box(Object* parent, const std::string& name, float x, float y, float w, float h) {
    Object* o = parent->AddChild(name);
    o->rect.anchorMin = o->rect.anchorMax = {0, 0};
    o->rect.pivot = {0, 0};
    o->rect.anchoredPosition = {x, y};
    o->rect.sizeDelta = {w, h};
    return o;
}

// A lobby-like screen: a top bar, a scrolling list of game rows, a grid of
// icons and a button bar. Widgets (graphics and selectables) are counted.
struct Screen {
    // Declared before input, which is built from it: members are constructed in this order.
    Scene scene{std::make_unique<ManualTimeSource>()};
    InputSystem input{scene};
    Object* canvas = nullptr;
    // Added up by hand beside the code that builds each part: 11 for the bar, 2 + 36 * 4 for the
    // list, 1 + 30 for the grid and 4 * 3 for the buttons make 200. Layout components, the mask
    // and the fade group are left out, so a change to the screen must change these sums too.
    int widgets = 0;

    Screen() {
        canvas = scene.CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        Object* bar = Box(canvas, "TopBar", 0, 0, 1080, 160);
        bar->AddComponent<Image>();
        auto* h = bar->AddComponent<HorizontalLayoutGroup>();
        h->padding = {20, 20, 20, 20};
        h->spacing = 20;
        for (int i = 0; i < 4; ++i) {
            Object* item = bar->AddChild("Item" + std::to_string(i));
            item->AddComponent<Image>();
            item->AddChild("Value")->AddComponent<Text>()->SetText("150000 ");
            widgets += 2;
        }
        Object* xp = bar->AddChild("Xp");
        xp->AddComponent<Image>();
        xp->AddComponent<Slider>()->SetValue(0.4f);
        // The bar's own image, this image and the slider.
        widgets += 3;

        Object* scroll = Box(canvas, "List", 40, 200, 1000, 1000);
        scroll->AddComponent<Image>();
        scroll->AddComponent<ScrollView>();
        Object* viewport = Box(scroll, "Viewport", 0, 0, 1000, 1000);
        viewport->AddComponent<RectMask>();
        Object* content = viewport->AddChild("Content");
        // Stretches across the viewport's width but not its height, which is left to the fitter.
        // The 36 rows of 140 with 35 gaps of 10 ask for 5390 against a viewport of 1000, so the
        // list has room to scroll.
        content->rect.anchorMin = {0, 0};
        content->rect.anchorMax = {1, 0};
        content->rect.pivot = {0.5f, 0};
        content->AddComponent<VerticalLayoutGroup>()->spacing = 10;
        content->AddComponent<ContentSizeFitter>()->verticalFit = ContentSizeFitter::Fit::PreferredSize;
        widgets += 2;
        for (int i = 0; i < 36; ++i) {
            Object* row = content->AddChild("Row" + std::to_string(i));
            row->AddComponent<Image>();
            row->AddComponent<Button>();
            row->AddComponent<LayoutElement>()->preferredHeight = 140;
            Object* icon = Box(row, "Icon", 10, 10, 120, 120);
            icon->AddComponent<Image>();
            Object* label = Box(row, "Label", 150, 0, 600, 140);
            label->AddComponent<Text>()->SetText("Game " + std::to_string(i) + " <sprite=\"StarAsset\" index=0>");
            widgets += 4;
        }
        Object* grid = Box(canvas, "Grid", 40, 1240, 1000, 500);
        grid->AddComponent<Image>();
        auto* g = grid->AddComponent<GridLayoutGroup>();
        g->cellSize = {110, 110};
        g->spacing = {10, 10};
        auto* fade = grid->AddComponent<FadeGroup>();
        fade->alpha = 0.8f;
        widgets += 1;
        for (int i = 0; i < 30; ++i) {
            grid->AddChild("Cell" + std::to_string(i))->AddComponent<Image>();
            ++widgets;
        }
        Object* buttons = Box(canvas, "Buttons", 40, 1760, 1000, 140);
        buttons->AddComponent<HorizontalLayoutGroup>()->spacing = 20;
        for (int i = 0; i < 4; ++i) {
            Object* b = buttons->AddChild("Button" + std::to_string(i));
            b->AddComponent<Image>();
            b->AddComponent<Button>();
            b->AddChild("Label")->AddComponent<Text>()->SetText("Go");
            widgets += 3;
        }
        // Runs the first layout pass here, so that the benchmarks start from placed widgets and
        // don't time it.
        scene.Step(1.0 / 60);
    }
};
}  // namespace

static void BM_WidgetFrame(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Screen s;
    // A finger dragging the list up and down: one move routed per frame.
    s.input.Dispatch(PointerEvent::Down({500, 600}, 1, PointerKind::Touch));
    float y = 600, dy = 7;
    for (auto _ : state) {
        // Moves 7 per frame and turns once past a limit: from 600 up to 1104, then down to 299.
        // The next step is back within the limits, so the direction can't flip twice in a row. The
        // finger stays inside the list, which spans 200 to 1200, and is never lifted, so one press
        // lasts through all iterations.
        y += dy;
        if (y > 1100 || y < 300) dy = -dy;
        s.input.Feed(PointerEvent::Move({500, y}, 1, PointerKind::Touch));
        s.scene.Step(1.0 / 60);
    }
    state.counters["widgets"] = s.widgets;
}
BENCHMARK(BM_WidgetFrame)->Unit(benchmark::kMicrosecond);

static void BM_LayoutPass(benchmark::State& state) {
    Screen s;
    // Nothing changes between iterations: this times a repeated pass over a screen already laid
    // out, without input or a scene step.
    for (auto _ : state) LayoutRebuilder::RebuildAll(*s.canvas);
}
BENCHMARK(BM_LayoutPass)->Unit(benchmark::kMicrosecond);

static void BM_Raycast(benchmark::State& state) {
    Screen s;
    float x = 100;
    for (auto _ : state) {
        // Sweeps x across the list in steps of 13, up to 1010 and then back to 100, so the figure
        // averages over 71 points instead of resting on one.
        x = x > 1000 ? 100 : x + 13;
        benchmark::DoNotOptimize(s.input.Raycast({x, 700}));
    }
}
BENCHMARK(BM_Raycast)->Unit(benchmark::kMicrosecond);

static void BM_TapButton(benchmark::State& state) {
    Screen s;
    auto* b = s.canvas->Find("Buttons/Button0")->GetComponent<Button>();
    int clicks = 0;
    b->onClick.Subscribe(&clicks, [&] { ++clicks; });
    s.scene.Step(1.0 / 60);
    // The button's place comes from its layout group, not from a fixed rect, so the point to tap
    // is read after layout has run.
    const Vec2 at = RectMath::WorldRect(*b->Owner()).Center();
    for (auto _ : state) {
        s.input.Dispatch(PointerEvent::Down(at));
        s.input.Dispatch(PointerEvent::Up(at));
    }
    // Taps that miss would still give a time, one for routing alone; this keeps such a figure from
    // passing as a click.
    if (clicks == 0) state.SkipWithError("the button was never clicked");
}
BENCHMARK(BM_TapButton)->Unit(benchmark::kMicrosecond);

static void BM_LoadGalleryLayout(benchmark::State& state) {
    Log::SetLevel(spdlog::level::warn);
    Scene scene{std::make_unique<ManualTimeSource>()};
    Object* canvas = scene.CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    const std::string path = std::string(SCRATCH_SOURCE_DIR) + "/assets/layout/gallery.json";
    for (auto _ : state) {
        const LayoutResult r = LayoutLoader::LoadFile(path, *canvas);
        if (!r) {
            state.SkipWithError(r.error.c_str());
            break;
        }
        // Without this each iteration would leave another gallery under the canvas and the later
        // ones would run on a bigger scene. The teardown and the frame after it are part of the
        // measured time.
        r.root->Destroy();
        scene.Step(1.0 / 60);
    }
}
BENCHMARK(BM_LoadGalleryLayout)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
