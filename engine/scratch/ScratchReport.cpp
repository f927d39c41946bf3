/*
 * Collects each surface's kept count beside a full recount and formats them as text. Collecting is
 * not read-only: RecountErased corrects a kept count that differs, so a second report would show
 * the two agreeing.
 */
#include "engine/scratch/ScratchReport.h"

#include <cstdio>

#include "engine/scene/Object.h"
#include "engine/scratch/ScratchSurface.h"

std::vector<ScratchSurfaceReport> ReportScratchSurfaces(Object& root) {
    std::vector<ScratchSurfaceReport> out;
    for (ScratchSurface* s : root.GetComponentsInChildren<ScratchSurface>()) {
        ScratchSurfaceReport r;
        r.path = s->Owner()->Path();
        r.fraction = s->ErasedFraction();  // read before the recount, which resyncs the count
        r.recount = s->RecountErased();
        // Taken after the recount, so it matches that value: 3 of 4 covered pixels gives 0.750000.
        r.erased = s->ErasedPixels();
        r.covered = s->CoveredPixels();
        out.push_back(std::move(r));
    }
    return out;
}

std::string FormatScratchReport(const std::vector<ScratchSurfaceReport>& reports) {
    std::string text;
    char line[512];
    for (auto& r : reports) {
        std::snprintf(line, sizeof line, "scratch: %s fraction=%.6f recount=%.6f erased=%lld covered=%lld\n", r.path.c_str(),
                      r.fraction, r.recount, r.erased, r.covered);
        text += line;
    }
    return text;
}
