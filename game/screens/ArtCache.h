#pragma once
// The game's pictures kept in the data folder's cache/, in one file for the
// last density drawn: a launch after the first reads them back (tens of milliseconds)
// instead of drawing them (most of the time to the first frame). A file of
// another art version or density, a damaged or a foreign one is ignored and
// the art drawn and written again, whole or not at all.
#include <string>

#include "engine/assets/Assets.h"

namespace ArtCache {
std::string PathFor(const std::string& dataDir, float density);     // dataDir/cache/art-<density>.sprites
DrawnArt Draw(Assets& assets, float density, const std::string& dataDir);  // as Art::BuildAll, through the cache
}  // namespace ArtCache
