#pragma once
// The main loop the game runs in. Start() opens the window (or, headless, a
// software framebuffer), learns the screen's density, has the art drawn for
// it (AppOptions::drawArt) and makes the interface root (an object with a
// Canvas). Run() then loops:
// SDL events -> pointer events in canvas units (mouse and touch, through the
// letterbox) and keyboard text -> InputSystem; Scene::RunFrame(); the draw
// stage builds the draw list and presents it only when it differs from the
// last one shown (or the window was exposed or resized).
//
// Pacing by need: while something moves (a frame presented, a tween or clip
// playing, a routine on NextFrame, work posted to the main thread) the window
// runs at the display rate, vsync or else a 60 fps cap. When nothing does, it
// sleeps until input, a post, or the next timer or routine wait, and at most
// Scene::MAX_FRAME, so game time never falls behind the wall clock and
// components that count time in OnFrame still see it pass. Headless runs use
// fixed 1/60 s frames and never wait.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/assets/Assets.h"
#include "engine/render/Renderer.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/DrawListBuilder.h"
#include "engine/widgets/InputSystem.h"

struct AppOptions {
    bool headless = false;          // no window: a software framebuffer
    int frames = 0;                 // leave after this many frames (0: when the window closes or Device::Quit)
    std::string screenshot;         // PNG of the last frame, written on the way out
    int width = 540;                // window points, or headless framebuffer pixels
    int height = 960;
    int fpsCap = 60;                // without vsync
    std::string title = "Scratch";
    // Draws the pictures the interface shows into the library for a density
    // (output pixels per canvas unit): at Start, and again when the density
    // changes a lot. Empty: nothing is drawn (sprites come from elsewhere).
    std::function<DrawnArt(Assets& assets, float density)> drawArt;
};

class App {
public:
    explicit App(AppOptions options);
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    bool Start();                              // false (logged) when neither window nor framebuffer can be made, or no display shows the window
    int Run();                                 // the loop; 0 on a clean exit
    void RunFrames(int count);                 // a few frames now (tests, warm-up)

    Scene& GetScene() { return *scene; }
    InputSystem& Input() { return *input; }
    Object& CanvasRoot() { return *canvas; }   // the interface root
    Renderer& GetRenderer() { return *renderer; }
    const DrawList& LastDrawList() const { return list; }
    const AppOptions& Options() const { return options; }

    const DrawnArt& ArtReport() const { return art; }   // what the last drawArt call gave
    double SecondsToFirstFrame() const { return firstFrameSeconds; }  // from construction to the first present
    int FramesRun() const { return framesRun; }
    int FramesPresented() const { return framesPresented; }  // frames that drew something new
    double IdleSeconds() const;                // after a frame: how long the window may sleep; 0 while something moves

    std::function<void()> onFirstFrame;        // runs once, right after the first present
    std::function<void()> onExit;              // runs after the loop, before the screenshot and teardown
    Vec2 CanvasToWindow(Vec2 canvasPoint) const;  // window points (what the mouse reports); output pixels headless

private:
    void PollEvents();
    void FeedMouse(Vec2 windowPoint, PointerEvent::Type type, Vec2 scroll = {});
    void Draw();
    void DrawArt(float density);

    AppOptions options;
    std::unique_ptr<Scene> scene;
    std::unique_ptr<InputSystem> input;
    std::unique_ptr<Renderer> renderer;
    DrawListBuilder builder;
    DrawList list;
    DrawList shown;                            // the list last presented
    Object* canvas = nullptr;
    DrawnArt art;
    double constructed = 0;
    double firstFrameSeconds = -1;
    int framesRun = 0;
    int framesPresented = 0;
    bool presentedThisFrame = false;
    bool redraw = true;                        // present the next frame even if its list is unchanged
    bool quit = false;
    bool textInputOn = false;
    bool sdlStarted = false;
    std::map<long long, int> fingers;          // SDL finger id -> our pointer id
    int nextFinger = 1;
};
