#pragma once
// One launch of the client on a data folder, without a window, on the
// embedded cloud: the real start-up chain under a canvas, driven by a
// manual clock. Destroying it closes the account, and the cloud applies
// what it still holds, so the next launch on the folder reads it back.
#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/RectMath.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/play/GameController.h"
#include "game/screens/PlayerStart.h"
#include "tests/support/Wait.h"

namespace e2e {
const std::string ASSETS = std::string(SCRATCH_SOURCE_DIR) + "/assets";

// One launch of the client on a data folder, without a window.
struct Launch {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(std::make_unique<ManualTimeSource>());
    Object* canvas = nullptr;

    explicit Launch(const std::string& dataDir) {
        Anonymous::Reset();
        GoogleSignIn::Reset();
        canvas = scene->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        PlayerStart::Options options;
        options.dataDir = dataDir;
        options.play.seed = 11;
        started = PlayerStart::Begin(*canvas, options, ASSETS);
    }
    ~Launch() {
        scene.reset();  // the account goes, and the cloud applies what it still holds
        MainThread::Drain();
    }
    bool GameShown() {
        return WaitUntil([&] {
            scene->Step(1.0 / 60);
            return GameController::instance && GameController::instance->IsShown() && !canvas->Find("Loading");
        }, 60);
    }
    bool started = false;
};
}  // namespace e2e
