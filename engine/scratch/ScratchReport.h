#pragma once
// What every scratch surface under a tree has erased, as the kept count
// says and as a full recount finds: the check that the incremental fraction
// stays exact (a window test prints it at exit and compares).
#include <string>
#include <vector>

class Object;

struct ScratchSurfaceReport {
    std::string path;          // the surface's object, "Root/Canvas/Gallery/ScratchCard/ScratchArea"
    float fraction = 0;        // the kept fraction (what the game reads)
    float recount = 0;         // a full scan of the cover
    long long erased = 0;      // pixels erased, after the recount
    long long covered = 0;     // pixels that count
};

std::vector<ScratchSurfaceReport> ReportScratchSurfaces(Object& root);  // shown or not, in tree order
// "scratch: <path> fraction=<f> recount=<f> erased=<n> covered=<n>", one line per surface.
std::string FormatScratchReport(const std::vector<ScratchSurfaceReport>& reports);
