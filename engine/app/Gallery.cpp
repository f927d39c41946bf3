#include "engine/app/Gallery.h"

#include <cstdio>

#include "engine/app/App.h"
#include "engine/core/Log.h"
#include "engine/scratch/ScratchSurface.h"

bool ShowGallery(App&, const std::string& layoutPath) {
    LOG_ERROR("gallery: cannot show {}: the layout loader is not part of this build yet", layoutPath);
    return false;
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
