#include "engine/app/Gallery.h"

#include <cstdio>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/scratch/ScratchManager.h"
#include "engine/scratch/ScratchSurface.h"
#include "engine/widgets/RectMath.h"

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
