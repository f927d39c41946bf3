#include "engine/app/Gallery.h"

#include <cstdio>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include <nlohmann/json.hpp>

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/tween/Tween.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/RectMath.h"

namespace {
// A looping idle the animator plays on AnimBox: a wobble and a pulse.
constexpr const char* GALLERY_ANIMATOR = R"({
  "parameters": {"shake": false},
  "clips": {
    "Idle": {"loop": true, "length": 1.6, "tracks": [
      {"path": "", "property": "rotation", "keys": [[0, 0], [0.2, -10], [0.4, 10], [0.6, -6], [0.8, 0], [1.6, 0]]},
      {"path": "", "property": "scale", "keys": [[0, 1, 1], [0.8, 1, 1], [1.1, 1.12, 1.12], [1.4, 1, 1], [1.6, 1, 1]]}]}
  },
  "states": [{"name": "Idle", "clip": "Idle"}],
  "default": "Idle"
})";

// The layout names the places; the motion is attached here.
void AttachMotion(App&, Object& gallery) {
    if (Object* box = gallery.Find("TweenBox")) {
        Tween::Scale(*box, 1.18f, 0.7f).SetEase(Ease::InOutSine).SetLoops(-1, TweenLoop::PingPong);
        Tween::Rotate(*box, 14, 1.4f).SetEase(Ease::InOutSine).SetLoops(-1, TweenLoop::PingPong);
    } else {
        LOG_WARN("gallery: no TweenBox to animate");
    }
    if (Object* box = gallery.Find("AnimBox")) {
        std::string error;
        auto controller = AnimatorController::FromJson(nlohmann::json::parse(GALLERY_ANIMATOR), "gallery animator", &error);
        if (controller) box->AddComponent<Animator>(controller);
        else LOG_WARN("gallery: the animator demo does not load: {}", error);
    } else {
        LOG_WARN("gallery: no AnimBox to animate");
    }
    Object* area = gallery.Find("ScratchCard/ScratchArea");
    if (area && !area->GetComponent<ScratchSurface>()) {
        area->AddComponent<ScratchSurface>();
        area->Parent()->AddComponent<ScratchManager>()->Rebind();
    } else if (!area) {
        LOG_WARN("gallery: no ScratchCard/ScratchArea for the scratch surface");
    }
}
}  // namespace

bool ShowGallery(App& app, const std::string& layoutPath) {
    ComponentRegistry& registry = ComponentRegistry::Global();
    // engine components beyond the widgets, unless their own layer registered them already
    if (!registry.Has("ScratchManager")) registry.Register<ScratchManager>("ScratchManager");
    if (!registry.Has("ScratchSurface")) registry.Register<ScratchSurface>("ScratchSurface");
    const LayoutResult result = LayoutLoader::LoadFile(layoutPath, app.CanvasRoot(), registry);
    if (!result) {
        LOG_ERROR("gallery: {}", result.error);
        return false;
    }
    AttachMotion(app, *result.root);
    LOG_INFO("gallery: {} shown", layoutPath);
    return true;
}

void AnnounceScratchSurfaces(App& app) {
    for (ScratchSurface* s : app.CanvasRoot().GetComponentsInChildren<ScratchSurface>()) {
        const Rect r = RectMath::WorldRect(*s->Owner());
        const Vec2 a = app.CanvasToWindow(r.Min()), b = app.CanvasToWindow(r.Max());
        const std::string path = s->Owner()->Path();
        std::printf("scratch-area: %s %.0f %.0f %.0f %.0f\n", path.c_str(), a.x, a.y, b.x, b.y);
        s->onProgress.Subscribe(&app, [path](float f) {
            std::printf("scratch-progress: %s %.6f\n", path.c_str(), f);
            std::fflush(stdout);
        });
    }
    std::fflush(stdout);
}

void ReportScratchSurfaces(App& app) {
    for (ScratchSurface* s : app.CanvasRoot().GetComponentsInChildren<ScratchSurface>()) {
        const float kept = s->ErasedFraction();
        const float recount = s->RecountErased();
        std::printf("scratch: %s fraction=%.6f recount=%.6f erased=%lld covered=%lld\n", s->Owner()->Path().c_str(), kept,
                    recount, static_cast<long long>(s->ErasedPixels()), static_cast<long long>(s->CoveredPixels()));
    }
    std::fflush(stdout);
}
