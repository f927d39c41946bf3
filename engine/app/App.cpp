/*
 * Owns the window or headless framebuffer, the scene and its input, and drives them frame by
 * frame. Start must succeed first; until then the renderer and canvas pointers are null. Each pass
 * of Run goes through RunFrames: PollEvents turns SDL events into input, the scene steps, and its
 * draw stage calls back into Draw. Draw leaves presentedThisFrame behind, which IdleSeconds and
 * Run read to choose between sleeping, waiting for the frame cap and going straight on.
 */
#include "engine/app/App.h"

#include <SDL2/SDL.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/core/Log.h"
#include "engine/device/Device.h"
#include "engine/render/HeadlessRenderer.h"
#include "engine/render/SdlRenderer.h"
#include "engine/time/MainThread.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"

namespace {
double NowSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// False leaves out untouched, so the caller reads it only on true. Keys missing here, letters
// among them, send no key event; typed characters arrive through SDL_TEXTINPUT instead.
bool ToKey(SDL_Keycode k, Key& out) {
    switch (k) {
        case SDLK_BACKSPACE: out = Key::Backspace; return true;
        case SDLK_DELETE: out = Key::Delete; return true;
        case SDLK_LEFT: out = Key::Left; return true;
        case SDLK_RIGHT: out = Key::Right; return true;
        case SDLK_HOME: out = Key::Home; return true;
        case SDLK_END: out = Key::End; return true;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: out = Key::Enter; return true;
        case SDLK_ESCAPE: out = Key::Escape; return true;
        case SDLK_TAB: out = Key::Tab; return true;
        case SDLK_UP: out = Key::Up; return true;
        case SDLK_DOWN: out = Key::Down; return true;
        default: return false;
    }
}
}  // namespace

App::App(AppOptions o) : options(std::move(o)), constructed(NowSeconds()) {
    scene = std::make_unique<Scene>();
    input = std::make_unique<InputSystem>(*scene);
}

// sdlStarted is set as soon as SDL's subsystems are up, so they are closed even when a later step
// of Start failed. The waker is cleared first, so that posts from other threads stop pushing
// events into SDL.
App::~App() {
    if (sdlStarted) MainThread::SetWaker({});
    input.reset();  // it leaves the scene's hooks, so it goes first
    scene.reset();  // components go before the renderer and SDL
    renderer.reset();
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

// Each false return comes before renderer is set, which is how Run recognises a failed start. Call
// it once: a second call would add another Canvas object and draw hook.
bool App::Start() {
    if (!options.headless) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
            LOG_ERROR("app: SDL video does not start ({}); run with --headless where there is no display",
                      SDL_GetError());
            return false;
        }
        sdlStarted = true;
        // With no display SDL falls back to a driver that shows nothing, and
        // the game would run unseen: refuse unless that driver was asked for.
        const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
        const char* asked = std::getenv("SDL_VIDEODRIVER");
        if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
            LOG_ERROR("app: there is no display to open a window on (neither DISPLAY nor WAYLAND_DISPLAY leads to one); "
                      "run with --headless to play without a window");
            return false;
        }
        SdlRenderer::Options ro;
        ro.width = options.width;
        ro.height = options.height;
        ro.title = options.title;
        auto window = SdlRenderer::Create(ro);
        if (!window) return false;
        renderer = std::move(window);
        // a post from another thread ends the loop's sleep (the event itself carries nothing)
        MainThread::SetWaker([] {
            SDL_Event wake{};
            wake.type = SDL_USEREVENT;
            SDL_PushEvent(&wake);
        });
    } else {
        renderer = std::make_unique<HeadlessRenderer>(options.width, options.height);
    }
    const float density = renderer->Density();
    Device::SetScreen(renderer->OutputWidth(), renderer->OutputHeight(), density);
    DrawArt(density);
    Text::SetMeasurer([](const Text& t, float maxWidth) { return MeasureText(SpansOf(t), StyleOf(t, maxWidth), 1); });

    canvas = scene->CreateObject("Canvas");
    canvas->AddComponent<Canvas>();
    input->SetRoot(canvas);
    scene->AddHook(Scene::Stage::Draw, [this](float) { Draw(); });
    return true;
}

void App::DrawArt(float density) {
    Assets::Get().SetDensity(density);
    if (options.drawArt) art = options.drawArt(Assets::Get(), density);
}

// Runs as the scene's draw hook. The list is built every time but rendered only if it differs from
// shown or redraw is set; redraw starts true, so the first frame is presented whatever it holds.
void App::Draw() {
    const float density = renderer->Density();
    // The margin is a quarter of the density the art was drawn for: at 2.0, anything from 1.5 to
    // 2.5 keeps the art, while 2.6 draws it again.
    if (std::fabs(density - Assets::Get().Density()) > 0.25f * Assets::Get().Density()) {
        // the window grew or shrank a lot: draw the art again so it stays sharp (sprites are found by name each frame)
        LOG_INFO("app: screen density {:.2f} -> {:.2f}; drawing the art again", Assets::Get().Density(), density);
        DrawArt(density);
    }
    Device::SetScreen(renderer->OutputWidth(), renderer->OutputHeight(), density);
    builder.Build(*canvas, density, list);
    presentedThisFrame = redraw || !list.SameAs(shown);
    if (presentedThisFrame) {
        renderer->Render(list);
        shown = list;
        redraw = false;
        ++framesPresented;
    }
    TextCache::Get().EndFrame();
    if (firstFrameSeconds < 0) {
        firstFrameSeconds = NowSeconds() - constructed;
        LOG_INFO("app: first frame after {:.0f} ms", firstFrameSeconds * 1000);
        if (onFirstFrame) onFirstFrame();
    }
}

// Goes from canvas units to output pixels by the viewport offset and density, then to window
// points by the ratio of the two sizes. With 1080 output pixels across 540 points, pixel 300
// becomes point 150.
Vec2 App::CanvasToWindow(Vec2 c) const {
    const RectF view = renderer->CanvasViewport();
    const float d = renderer->Density();
    Vec2 px{view.x + c.x * d, view.y + c.y * d};
    if (auto* window = dynamic_cast<SdlRenderer*>(renderer.get())) {
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window->Window(), &ww, &wh);
        px = {px.x * ww / std::max(renderer->OutputWidth(), 1), px.y * wh / std::max(renderer->OutputHeight(), 1)};
    }
    return px;
}

// The mouse uses pointer id 0 and fingers count from 1, so the two do not share an id. Without a
// window the event is dropped.
void App::FeedMouse(Vec2 windowPoint, PointerEvent::Type type, Vec2 scroll) {
    auto* window = dynamic_cast<SdlRenderer*>(renderer.get());
    if (!window) return;
    PointerEvent e;
    e.type = type;
    e.pointerId = 0;
    e.kind = PointerKind::Mouse;
    e.position = window->WindowToCanvas(windowPoint);
    e.scroll = scroll;
    input->Feed(e);
}

void App::PollEvents() {
    auto* window = dynamic_cast<SdlRenderer*>(renderer.get());
    if (!window) return;
    SDL_Event ev;
    // The queue is emptied each frame. The SDL_USEREVENT pushed by the waker has no case and is
    // dropped here, having done its job by ending the sleep.
    while (SDL_PollEvent(&ev)) {
        switch (ev.type) {
            case SDL_QUIT: quit = true; break;
            case SDL_WINDOWEVENT: redraw = true; break;  // exposed, resized, shown: the window needs its pixels again
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
                // touches arrive as finger events; SDL's mouse copies of them would press twice
                if (ev.button.which == SDL_TOUCH_MOUSEID || ev.button.button != SDL_BUTTON_LEFT) break;
                FeedMouse({static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)},
                          ev.type == SDL_MOUSEBUTTONDOWN ? PointerEvent::Type::Down : PointerEvent::Type::Up);
                break;
            case SDL_MOUSEMOTION:
                if (ev.motion.which == SDL_TOUCH_MOUSEID) break;
                FeedMouse({static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)}, PointerEvent::Type::Move);
                break;
            case SDL_MOUSEWHEEL: {
                int x = 0, y = 0;
                SDL_GetMouseState(&x, &y);
                FeedMouse({static_cast<float>(x), static_cast<float>(y)}, PointerEvent::Type::Scroll,
                          {static_cast<float>(ev.wheel.x), static_cast<float>(ev.wheel.y)});
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERMOTION:
            case SDL_FINGERUP: {
                int ww = 1, wh = 1;
                SDL_GetWindowSize(window->Window(), &ww, &wh);
                const long long finger = static_cast<long long>(ev.tfinger.fingerId);
                // Each touch gets a fresh pointer id that lasts until the finger lifts, even when
                // SDL reuses the finger id. A move or lift without a known press is dropped.
                if (ev.type == SDL_FINGERDOWN) fingers[finger] = nextFinger++;
                auto it = fingers.find(finger);
                if (it == fingers.end()) break;
                PointerEvent e;
                e.type = ev.type == SDL_FINGERDOWN   ? PointerEvent::Type::Down
                         : ev.type == SDL_FINGERUP   ? PointerEvent::Type::Up
                                                     : PointerEvent::Type::Move;
                e.pointerId = it->second;
                e.kind = PointerKind::Touch;
                // SDL gives finger positions as fractions of the window, so they are scaled to
                // points first: 0.5 across a 540-point window is 270.
                e.position = window->WindowToCanvas({ev.tfinger.x * ww, ev.tfinger.y * wh});
                input->Feed(e);
                if (ev.type == SDL_FINGERUP) fingers.erase(it);
                break;
            }
            case SDL_TEXTINPUT: input->FeedText(ev.text.text); break;
            case SDL_KEYDOWN: {
                Key k;
                if (ToKey(ev.key.keysym.sym, k)) input->Feed(KeyEvent{k, (ev.key.keysym.mod & KMOD_SHIFT) != 0});
                break;
            }
            default: break;
        }
    }
    // the on-screen keyboard (and IME) only while an input field has focus
    if (input->WantsTextInput() != textInputOn) {
        textInputOn = input->WantsTextInput();
        if (textInputOn) SDL_StartTextInput();
        else SDL_StopTextInput();
    }
}

// Call it after a frame, because it reads what that frame did. If nothing was presented or
// requested, the sleep lasts until the next due time, capped at Scene::MAX_FRAME. Something due in
// 0.0004 s gives 0.
double App::IdleSeconds() const {
    if (presentedThisFrame || scene->FrameRequested()) return 0;
    const double due = std::min(Scene::MAX_FRAME, scene->SecondsToNextDue());
    return due < 0.001 ? 0 : due;  // under a millisecond: just run the next frame
}

void App::RunFrames(int count) {
    for (int i = 0; i < count; ++i) {
        PollEvents();
        // Fixed steps make headless time independent of the machine's speed: 60 frames are one
        // second of game time.
        if (options.headless) scene->Step(1.0 / 60);
        else scene->RunFrame();
        Device::ReapChildren();
        ++framesRun;
    }
}

// Returns 1 without a started renderer or when the screenshot cannot be saved, otherwise 0. Frames
// already run through RunFrames count towards options.frames, since both use framesRun.
int App::Run() {
    if (!renderer) {
        LOG_ERROR("app: Run before a successful Start");
        return 1;
    }
    auto* window = dynamic_cast<SdlRenderer*>(renderer.get());
    const bool paced = window && window->HasVsync();
    const double period = options.fpsCap > 0 ? 1.0 / options.fpsCap : 0;
    double next = NowSeconds();
    while (!quit && !Device::QuitRequested()) {
        RunFrames(1);
        if (options.frames > 0 && framesRun >= options.frames) break;
        if (!window) continue;
        if (const double idle = IdleSeconds(); idle > 0) {
            // Rounded up so that the wait does not end before the due time: 0.0123 s waits 13 ms,
            // not 12.
            SDL_WaitEventTimeout(nullptr, static_cast<int>(std::ceil(idle * 1000)));  // leaves the event queued
            next = NowSeconds();
            continue;
        }
        // vsync paces a frame that presented; one that did not (a tween in its delay) takes the cap
        if ((!paced || !presentedThisFrame) && period > 0) {
            // The target moves on by whole periods, so the fraction of a millisecond cut off for
            // SDL_Delay does not add up. With a cap of 60 the period is 16.67 ms: after 6 ms of
            // work the delay is 10 ms, and the missing 0.67 ms is made up next time.
            next += period;
            const double wait = next - NowSeconds();
            if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
            else next = NowSeconds();  // late: do not try to catch up
        }
    }
    if (onExit) onExit();
    int rc = 0;
    if (!options.screenshot.empty() && !renderer->SaveScreenshot(options.screenshot)) rc = 1;
    return rc;
}
