#include "engine/app/ScratchMain.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "engine/app/Gallery.h"
#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"

namespace fs = std::filesystem;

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

namespace {
Object* Stretch(Object* o) {
    o->rect.anchorMin = {0, 0};
    o->rect.anchorMax = {1, 1};
    o->rect.sizeDelta = {0, 0};
    return o;
}

// Until the game's screens exist, the window shows who it is and closes cleanly.
void ShowLobbyPlaceholder(App& app) {
    Object& canvas = app.CanvasRoot();
    Stretch(canvas.AddChild("Backdrop"))->AddComponent<Image>()->sprite = "UI/Backdrop";
    Object* title = canvas.AddChild("Title");
    title->rect.anchoredPosition = {0, -200};
    title->rect.sizeDelta = {1000, 240};
    auto* t = title->AddComponent<Text>();
    t->SetFont(Text::DISPLAY_FONT);
    t->SetFontSize(150);
    t->SetAlignment(HAlign::Center, VAlign::Middle);
    t->SetOutline(Color::Rgb(0x24145A), 8);
    t->color = Color::Rgb(0xFFD54A);
    t->SetText("Scratch!");
    Object* line = canvas.AddChild("Subtitle");
    line->rect.anchoredPosition = {0, 20};
    line->rect.sizeDelta = {900, 160};
    auto* s = line->AddComponent<Text>();
    s->SetFontSize(48);
    s->SetAlignment(HAlign::Center, VAlign::Middle);
    s->SetText("The lobby opens here soon <sprite=\"DiamondAsset\" index=0>");
}
}  // namespace

int RunScratch(const ScratchOptions& o) {
    std::error_code ec;
    fs::create_directories(o.dataDir, ec);
    if (ec) LOG_WARN("app: cannot create the data folder {}: {}", o.dataDir, ec.message());

    App app(o.app);
    if (!app.Start()) return 1;
    LOG_INFO("app: art ready in {:.0f} ms ({} pictures)", app.ArtReport().seconds * 1000, app.ArtReport().sprites);
    Device::KeepScreenAwake(true);
    if (o.gallery) {
        if (!ShowGallery(app, o.assetsDir + "/layout/gallery.json")) return 1;
    } else if (o.showGame) {
        if (!o.showGame(app)) return 1;
    } else {
        ShowLobbyPlaceholder(app);
    }
    if (o.reportScratch) {
        app.onFirstFrame = [&app] { AnnounceScratchSurfaces(app); };
        app.onExit = [&app] { PrintScratchReport(app); };
    }
    const int rc = app.Run();
    LOG_INFO("app: {} frames run", app.FramesRun());
    return rc;
}
