#include "game/screens/ArtCache.h"

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "engine/assets/SpriteCache.h"
#include "engine/core/Log.h"
#include "game/art/Art.h"

namespace fs = std::filesystem;

namespace ArtCache {
namespace {
constexpr uintmax_t MAX_FILE = uintmax_t{1} << 30;  // far above any density's art (about 100 MB at 1080x1920)

// Temporary file, flush, rename: a reader finds the old file or the new one, never half of one.
// No fsync: a file a crash left damaged fails its checksum and is drawn again.
bool WriteWhole(const std::string& path, const std::string& key, const std::vector<CachedSprite>& drawn,
                std::string& error) {
    std::error_code ec;
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    const std::string temp = path + ".tmp-" + std::to_string(::getpid());  // two launches never share one
    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        written = out && SpriteCache::Write(out, key, drawn) && out.flush();
    }
    if (written) fs::rename(temp, path, ec);
    if (!written || ec) {
        error = written ? ec.message() : "cannot write " + temp;
        fs::remove(temp, ec);
        return false;
    }
    // one density kept: a window resized through many sizes must not fill the disk with pictures
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path(), ec)) {
        const std::string name = entry.path().filename().string();
        if (entry.path() != fs::path(path) && name.starts_with("art-")) fs::remove(entry.path(), ec);
    }
    return true;
}
}  // namespace

std::string PathFor(const std::string& dataDir, float density) {
    const long milli = std::lround(density * 1000);
    return (fs::path(dataDir) / "cache" / ("art-" + std::to_string(milli) + ".sprites")).string();
}

DrawnArt Draw(Assets& assets, float density, const std::string& dataDir) {
    const std::string path = PathFor(dataDir, density);
    const std::string key = Art::CacheKey(density);
    std::error_code ec;
    const uintmax_t size = fs::file_size(path, ec);
    if (!ec && size > MAX_FILE) {
        LOG_WARN("art: {} is {} bytes, more than any art; drawing it again", path, size);
    } else if (!ec) {
        std::ifstream in(path, std::ios::binary);
        const auto start = std::chrono::steady_clock::now();
        if (auto kept = SpriteCache::Read(in, size, key)) {
            DrawnArt art = Art::AddDrawn(assets, density, *kept);
            art.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            LOG_INFO("art: {} pictures read from {} in {:.0f} ms", art.sprites, path, art.seconds * 1000);
            return art;
        }
        LOG_INFO("art: {} does not fit this art; drawing it again", path);
    }
    std::vector<CachedSprite> drawn;
    const DrawnArt art = Art::BuildAllKept(assets, density, drawn);
    std::string error;
    if (!WriteWhole(path, key, drawn, error))
        LOG_WARN("art: the pictures are not kept for the next launch: {}", error);
    return art;
}
}  // namespace ArtCache
