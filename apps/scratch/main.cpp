// scratch: the game client. Flags, and the game handed to the engine's app
// (its screens, pictures and sounds); the wiring lives in engine/app.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <regex>

#include "engine/app/ScratchMain.h"
#include "engine/audio/AudioClips.h"
#include "game/art/Synth.h"
#include "game/screens/ArtCache.h"
#include "game/screens/PlayerStart.h"
#include "game/screens/StandaloneGame.h"
#include "game/ui/DeviceSettings.h"
#include "game/ui/Terms.h"

// Collects the flags into o for the engine and play for the game, then hands both over through
// callbacks. The callbacks refer to locals of main, which is sound because RunScratch is called
// from here and the locals live until it returns.
int main(int argc, char** argv) {
    CLI::App cli{"Scratch cards: ten themed games in a portrait window"};
    ScratchOptions o;
    // The folders get their defaults before the options are added, so that --help can show them.
    o.dataDir = DefaultDataDir();
    o.assetsDir = DefaultAssetsDir();
    std::string size;
    cli.add_flag("--gallery", o.gallery, "show the interface toolkit gallery (assets/layout/gallery.json)");
    cli.add_flag("--headless", o.app.headless, "run without a window, drawing into a framebuffer");
    cli.add_option("--frames", o.app.frames, "leave after this many frames")->check(CLI::NonNegativeNumber);
    cli.add_option("--screenshot", o.app.screenshot, "write a PNG of the last frame on exit");
    cli.add_option("--data-dir", o.dataDir, "the user's data folder")->capture_default_str();
    cli.add_option("--assets-dir", o.assetsDir, "where the layouts and texts are")->capture_default_str();
    cli.add_option("--size", size, "window (or framebuffer) size, WxH, default 540x960");
    cli.add_flag("--report-scratch", o.reportScratch, "print the scratch surfaces' erased fractions at exit");
    cli.add_flag("--report-buttons", o.reportButtons, "print where each pressable button, slider, dropdown and field settles, in window points");
    StandaloneGame::Options play;
    cli.add_option("--game", play.game, "which game to play: 0 FrozenMountain .. 9 TreasureHunt")->check(CLI::Range(0, 9))->capture_default_str();
    cli.add_option("--tier", play.betId, "bet tier: 0 low, 1 medium, 2 high")->check(CLI::Range(0, 2))->capture_default_str();
    cli.add_option("--seed", play.seed, "seed the cards (0: a fresh seed each run)")->capture_default_str();
    cli.add_option("--screen", play.screen, "open this screen once the game is up (an unknown name lists them)");
    std::string studioUrl;
    cli.add_option("--studio", studioUrl, "the studio's web server for the trusted time and the terms and privacy pages, http(s)://host[:port] (default: the --cloud server, else the time is answered in-process and the pages come from " + std::string(Terms::DEFAULT_STUDIO) + ")");
    std::string cloudUrl;
    bool noAccount = false;
    cli.add_option("--cloud", cloudUrl, "a scratch-cloud to keep the account on, http://host:port (default: the embedded cloud in the data folder)");
    cli.add_flag("--no-account", noAccount, "play a fresh player with no cloud at all; nothing is kept");
    CLI11_PARSE(cli, argc, argv);
    if (!size.empty()) {
        std::smatch m;
        // The whole text must match, with two to five digits on each side: 540x960 passes, while
        // 9x960 and 540x960px are refused. Five digits give at most 99999, so the stoi calls below
        // cannot overflow.
        if (!std::regex_match(size, m, std::regex(R"((\d{2,5})x(\d{2,5}))"))) {
            std::fprintf(stderr, "scratch: --size wants WxH, such as 540x960 (got \"%s\")\n", size.c_str());
            return 2;
        }
        // m[0] is the whole match, so the width is group 1 and the height group 2.
        o.app.width = std::stoi(m[1]);
        o.app.height = std::stoi(m[2]);
    }
    // An explicit --studio wins over --cloud. With neither, Terms::studio keeps the value it
    // already has.
    if (!studioUrl.empty()) Terms::studio = studioUrl;
    else if (!cloudUrl.empty()) Terms::studio = cloudUrl;  // scratch-cloud serves the studio's pages too
    // o is captured by reference, so dataDir is read when the art is drawn, not when this line
    // runs.
    o.app.drawArt = [&o](Assets& assets, float density) { return ArtCache::Draw(assets, density, o.dataDir); };
    // Registered before RunScratch, so the generator is in place by the time the app is running.
    AudioClips::Get().SetGenerator(Synth::Make);
    // A throwaway player keeps nothing: no volumes, and no unpaid spin or card
    // that a later launch would pay into the real player's record.
    if (!noAccount) DeviceSettings::Shared().Open(o.dataDir);
    // --no-account wins over --cloud: the cloud address is not passed on to the game, though it
    // has still set where the terms pages come from. Both starts get the same play options, so
    // --game, --tier, --seed and --screen work either way.
    o.showGame = [&](App& app) {
        if (noAccount) return StandaloneGame::Start(app.CanvasRoot(), play, o.assetsDir);
        return PlayerStart::Begin(app.CanvasRoot(), {play, o.dataDir, cloudUrl, studioUrl}, o.assetsDir);
    };
    // What the app returns becomes the exit code of the process.
    return RunScratch(o);
}
