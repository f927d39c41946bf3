#include "engine/app/Gallery.h"

#include "engine/app/App.h"
#include "engine/core/Log.h"

bool ShowGallery(App&, const std::string& layoutPath) {
    LOG_ERROR("gallery: cannot show {}: the layout loader is not part of this build yet", layoutPath);
    return false;
}

void ReportScratchSurfaces(App&) {}
