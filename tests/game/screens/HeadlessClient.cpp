/*
 * Runs the game offscreen for one test. The constructor puts the size and the art into the app's
 * options, Start brings up the app and then the game screen, and Save and Click work on what is
 * running after that. The play links are reset at both ends of the client's life, so links set
 * earlier do not reach it and its own do not outlast it.
 */
#include "tests/game/screens/HeadlessClient.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/widgets/RectMath.h"
#include "game/art/Art.h"
#include "game/play/GameController.h"
#include "game/play/PlayLinks.h"

namespace {
AppOptions Headless(int width, int height) {
    AppOptions o;
    o.headless = true;
    o.width = width;
    o.height = height;
    o.drawArt = Art::BuildAll;
    return o;
}
}  // namespace

HeadlessClient::HeadlessClient(int width, int height) : app(Headless(width, height)) { PlayLinks::Reset(); }

HeadlessClient::~HeadlessClient() { PlayLinks::Reset(); }

bool HeadlessClient::Start(const StandaloneGame::Options& options) {
    // The canvas root is asked for only once the app has started; a failed start skips the game
    // screen.
    return app.Start() && StandaloneGame::Start(app.CanvasRoot(), options);
}

std::string HeadlessClient::Save(const std::string& name) {
    const std::string path = std::string(SCRATCH_BINARY_DIR) + "/" + name + ".png";
    if (!app.GetRenderer().SaveScreenshot(path)) {
        ADD_FAILURE() << path << " was not written";
        return path;
    }
    EXPECT_GT(std::filesystem::file_size(path), 10000u) << path;
    return path;
}

void HeadlessClient::Click(const std::string& path) {
    Object* o = GameController::instance ? GameController::instance->Owner()->Find(path) : nullptr;
    if (!o) {
        ADD_FAILURE() << "the game screen has no " << path;
        return;
    }
    const Vec2 centre = RectMath::WorldRect(*o).Center();
    app.Input().Dispatch(PointerEvent::Down(centre));
    app.Input().Dispatch(PointerEvent::Up(centre));
}
