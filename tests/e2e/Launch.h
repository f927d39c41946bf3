#pragma once
// One launch of the client on a data folder, without a window: the real
// start with an account on the embedded cloud, on a manual clock. Leaving
// the scope closes the launch as quitting does (the cloud applies what it
// still holds).
#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Scene.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/RectMath.h"
#include "game/cloud/Anonymous.h"
#include "game/cloud/GoogleSignIn.h"
#include "game/play/GameController.h"
#include "game/progression/Lobby.h"
#include "engine/widgets/Button.h"
#include "game/screens/ConsentScreen.h"
#include "game/screens/PlayerStart.h"
#include "tests/support/Wait.h"

struct Launch {
    std::unique_ptr<Scene> scene = std::make_unique<Scene>(std::make_unique<ManualTimeSource>());
    Object* canvas = nullptr;
    bool started = false;

    explicit Launch(const std::string& dataDir, const std::string& cloudUrl = "", const std::string& studioUrl = "") {
        Anonymous::Reset();
        GoogleSignIn::Reset();
        canvas = scene->CreateObject("Canvas");
        canvas->AddComponent<Canvas>();
        PlayerStart::Options options;
        options.dataDir = dataDir;
        options.cloudUrl = cloudUrl;
        options.studioUrl = studioUrl;
        options.play.seed = 11;
        started = PlayerStart::Begin(*canvas, options, std::string(SCRATCH_SOURCE_DIR) + "/assets");
    }
    ~Launch() {
        scene.reset();
        MainThread::Drain();
    }
    Launch(const Launch&) = delete;
    Launch& operator=(const Launch&) = delete;

    // Frames until `cond` holds; false after `seconds` of waiting.
    bool Until(const std::function<bool()>& cond, double seconds = 60) {
        return WaitUntil([&] {
            scene->Step(1.0 / 60);
            return cond();
        }, seconds);
    }
    bool AtHome() const { return Lobby::instance && Lobby::instance->IsShown() && !canvas->Find("Loading"); }  // the lobby is up
    Object* Consent() const { return canvas->Find("Startup/TermScreen"); }
    bool ConsentShown() const { return Consent() && Consent()->IsActiveInHierarchy(); }

    // Frames until `also` holds with the lobby (the home) shown, accepting
    // the terms on a first launch; false after a minute.
    template <class F>
    bool HomeShown(F also) {
        return WaitUntil([&] {
            scene->Step(1.0 / 60);
            if (ConsentShown()) Consent()->Find(ConsentScreen::Paths::BTN_ACCEPT)->GetComponent<Button>()->Press();
            return AtHome() && also();
        }, 60);
    }
    bool HomeShown() {
        return HomeShown([] { return true; });
    }
};
