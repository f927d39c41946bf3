#pragma once
// What `scratch` does once its flags are parsed: start the app, show the
// gallery or the game, loop, report, leave.
#include <functional>
#include <string>

#include "engine/app/App.h"

struct ScratchOptions {
    AppOptions app;
    bool gallery = false;         // show assets/layout/gallery.json
    bool reportScratch = false;   // print every scratch surface's erased fraction and a full recount at exit
    bool reportButtons = false;   // print where each pressable control settles (AnnounceButtons), for window tests
    std::string dataDir;          // the user's data folder (settings, embedded cloud, logs)
    std::string assetsDir;        // where layout/, text/ ... live
    // What the window shows when it is not the gallery; the game installs
    // its screens here (the engine knows nothing of them), and its art in
    // app.drawArt. False: start failed.
    std::function<bool(App&)> showGame;
};

std::string DefaultDataDir();     // $XDG_DATA_HOME/scratch, else ~/.local/share/scratch
std::string DefaultAssetsDir();   // $SCRATCH_ASSETS, else the source tree's assets/
int RunScratch(const ScratchOptions& options);
