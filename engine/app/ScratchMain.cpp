/*
 * Finds the default folders and takes the program from start to exit code. RunScratch sets the
 * number culture before the App exists, and hooks up the reports after the content is shown but
 * before the loop begins.
 */
#include "engine/app/ScratchMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/app/Gallery.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"

namespace fs = std::filesystem;

// An empty variable counts as unset. With XDG_DATA_HOME=/data the result is /data/scratch.
std::string DefaultDataDir() {
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return (fs::path(xdg) / "scratch").string();
    if (const char* home = std::getenv("HOME"); home && *home)
        return (fs::path(home) / ".local" / "share" / "scratch").string();
    return (fs::temp_directory_path() / "scratch").string();
}

std::string DefaultAssetsDir() {
    if (const char* env = std::getenv("SCRATCH_ASSETS"); env && *env) return env;
    return std::string(SCRATCH_SOURCE_DIR) + "/assets";
}

int RunScratch(const ScratchOptions& o) {
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    // Not fatal: the start goes on without the folder.
    if (ec) LOG_WARN("app: cannot create the data folder {}: {}", o.dataDir, ec.message());

    // Texts read numbers the way the device writes them, from the first frame on.
    NumberCulture::SetDevice(Device::NumberCultureOf(Device::SystemLanguage()));
    App app(o.app);
    if (!app.Start()) return 1;
    LOG_INFO("app: art ready in {:.0f} ms ({} pictures)", app.ArtReport().seconds * 1000, app.ArtReport().sprites);
    Device::KeepScreenAwake(true);
    if (o.gallery) {
        if (!ShowGallery(app, o.assetsDir + "/layout/gallery.json")) return 1;
    } else if (o.showGame) {
        if (!o.showGame(app)) return 1;
    } else {
        LOG_WARN("app: nothing to show; the window stays empty");
    }
    if (o.reportScratch) {
        // Waits for the first frame, because the positions are measured only once, when the
        // function is called.
        app.onFirstFrame = [&app] { AnnounceScratchSurfaces(app); };
        app.onExit = [&app] { PrintScratchReport(app); };
    }
    if (o.reportButtons) AnnounceButtons(app);
    const int rc = app.Run();
    LOG_INFO("app: {} frames run", app.FramesRun());
    // A failure from the loop wins; the exit code kept by Device counts only when Run gave 0.
    return rc != 0 ? rc : Device::ExitCode();
}
