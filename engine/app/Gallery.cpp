/*
 * Fills the app's canvas with a demo layout and prints lines on stdout that let a test find and
 * check what is shown. ShowGallery registers the component types, loads the layout, then adds the
 * motion and scratch components the layout did not attach. The printing functions work on whatever
 * is under the canvas; one prints once, while the other two stay connected, through onProgress and
 * a draw hook.
 */
#include "engine/app/Gallery.h"

#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <set>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/anim/MotionComponents.h"
#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchReport.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenPlayer.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/RectMath.h"

namespace {
// The layout names the places (TweenBox, AnimBox, ScratchCard/ScratchArea);
// whatever the layout did not attach itself is attached here.
void AttachMotion(Object& gallery, const std::string& assetsDir) {
    if (Object* box = gallery.Find("TweenBox")) {
        // These two start only when the layout gave the box no TweenPlayer, so that the box is not
        // driven twice.
        if (!box->GetComponent<TweenPlayer>()) {
            Tween::Scale(*box, 1.18f, 0.7f).SetEase(Ease::InOutSine).SetLoops(-1, TweenLoop::PingPong);
            Tween::Rotate(*box, 14, 1.4f).SetEase(Ease::InOutSine).SetLoops(-1, TweenLoop::PingPong);
        }
    } else {
        LOG_WARN("gallery: no TweenBox to animate");
    }
    if (Object* box = gallery.Find("AnimBox")) {
        if (!box->GetComponent<Animator>()) {
            const std::string file = assetsDir + "/anim/gallery_box.json";
            // LoadFile logs a failure and gives null; the box then stays without an Animator and
            // the gallery is still shown.
            if (auto controller = AnimatorController::LoadFile(file)) box->AddComponent<Animator>(controller);
        }
    } else {
        LOG_WARN("gallery: no AnimBox to animate");
    }
    if (Object* area = gallery.Find("ScratchCard/ScratchArea")) {
        // The surface is added before the manager, so that it is in place when Rebind runs.
        if (!area->GetComponent<ScratchSurface>()) area->AddComponent<ScratchSurface>();
        if (!area->Parent()->GetComponent<ScratchManager>()) area->Parent()->AddComponent<ScratchManager>()->Rebind();
    } else {
        LOG_WARN("gallery: no ScratchCard/ScratchArea for the scratch surface");
    }
}
}  // namespace

bool ShowGallery(App& app, const std::string& layoutPath) {
    ComponentRegistry& registry = ComponentRegistry::Global();
    if (!registry.Has("ScratchSurface")) RegisterMotionComponents(registry);
    const LayoutResult result = LayoutLoader::LoadFile(layoutPath, app.CanvasRoot(), registry);
    if (!result) {
        LOG_ERROR("gallery: {}", result.error);
        return false;
    }
    // the layout sits in <assets>/layout/, the animator files in <assets>/anim/
    const std::string assetsDir = std::filesystem::path(layoutPath).parent_path().parent_path().string();
    // For assets/layout/gallery.json, assetsDir is assets, and the box animation is read from
    // assets/anim/gallery_box.json.
    AttachMotion(*result.root, assetsDir);
    LOG_INFO("gallery: {} shown", layoutPath);
    return true;
}

// Positions are measured once, at the call, so the layout has to be settled by then. The path is
// copied into the callback, which outlives this loop.
void AnnounceScratchSurfaces(App& app) {
    for (ScratchSurface* s : app.CanvasRoot().GetComponentsInChildren<ScratchSurface>()) {
        const Rect r = RectMath::WorldRect(*s->Owner());
        const Vec2 a = app.CanvasToWindow(r.Min()), b = app.CanvasToWindow(r.Max());
        const std::string path = s->Owner()->Path();
        std::printf("scratch-area: %s %.0f %.0f %.0f %.0f\n", path.c_str(), a.x, a.y, b.x, b.y);
        s->onProgress.Subscribe(&app, [path](float f) {
            std::printf("scratch-progress: %s %.6f\n", path.c_str(), f);
            // Flushed line by line, since stdout into a pipe is buffered and a waiting test would
            // see the line late.
            std::fflush(stdout);
        });
    }
    std::fflush(stdout);
}

void PrintScratchReport(App& app) {
    std::fputs(FormatScratchReport(ReportScratchSurfaces(app.CanvasRoot())).c_str(), stdout);
    std::fflush(stdout);
}

namespace {
bool Same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height; }
// The press lands on o: the top-most hit is o or a part of it.
bool Reaches(const Object* hit, const Object& o) {
    for (; hit; hit = hit->Parent())
        if (hit == &o) return true;
    return false;
}
}  // namespace

// The hook compares the controls pressable in this frame with those remembered in seen. It holds
// the map through a shared pointer, so the map outlives this call and carries over from frame to
// frame.
void AnnounceButtons(App& app) {
    struct Seen {
        Rect at;
        int still = 0;
        bool printed = false;
        Rect printedAt;
    };
    auto seen = std::make_shared<std::map<std::string, Seen>>();
    app.GetScene().AddHook(Scene::Stage::Draw, [&app, seen](float) {
        std::set<std::string> pressable;
        std::map<std::string, int> named;
        for (Selectable* b : app.CanvasRoot().GetComponentsInChildren<Selectable>()) {
            const Object& o = *b->Owner();
            // same-named siblings (cells cloned from one template) are told apart by their order: "#2", "#3", ...
            const int nth = ++named[o.Path()];
            // Numbers are given before these checks, so a hidden cell still takes its place: with
            // the second of three hidden, the third stays #3.
            if (!o.IsActiveInHierarchy() || !b->IsInteractable() || FadeGroup::AlphaOf(o) < 0.5f ||
                !FadeGroup::BlocksRaycasts(o))
                continue;
            const Rect r = RectMath::WorldRect(o);
            const Vec2 middle{r.x + r.width / 2, r.y + r.height / 2};
            if (RectMask::Clips(o, middle)) continue;   // scrolled out of its view
            if (!Reaches(app.Input().Raycast(middle), o)) continue;   // something drawn above it catches the press
            const std::string path = nth == 1 ? o.Path() : o.Path() + "#" + std::to_string(nth);
            pressable.insert(path);
            Seen& s = (*seen)[path];
            // Counts consecutive frames at one place, starting at 1 on first sight or after a
            // move. With BUTTON_SETTLE_FRAMES at 8, a control that appears at rest is printed on
            // its eighth frame.
            s.still = (s.still > 0 && Same(r, s.at)) ? s.still + 1 : 1;
            s.at = r;
            if (s.still < BUTTON_SETTLE_FRAMES || (s.printed && Same(s.printedAt, r))) continue;
            const Vec2 a = app.CanvasToWindow(r.Min()), c = app.CanvasToWindow(r.Max());
            std::printf("button: %s %.0f %.0f %.0f %.0f\n", path.c_str(), a.x, a.y, c.x, c.y);
            s.printed = true;
            s.printedAt = r;
        }
        // Whatever is not pressable in this frame is forgotten, so on its return it has to settle
        // again and is printed anew. One that left before settling gets no button-gone line, as no
        // button line came before.
        for (auto it = seen->begin(); it != seen->end();) {
            if (pressable.count(it->first)) {
                ++it;
                continue;
            }
            if (it->second.printed) std::printf("button-gone: %s\n", it->first.c_str());
            it = seen->erase(it);
        }
        std::fflush(stdout);
    });
}
