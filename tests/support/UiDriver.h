#pragma once
// Drives the interface the way a player does: pointer presses, moves and
// releases fed to the input system, one frame after each, on a scene with a
// manual clock. Objects are found by path from the scene root.
#include <string_view>

#include "engine/scene/Scene.h"
#include "engine/widgets/InputSystem.h"

class UiDriver {
public:
    UiDriver(Scene& scene, InputSystem& input) : scene(scene), input(input) {}

    double frame = 1.0 / 60;                      // seconds per frame between events

    static Vec2 CenterOf(const Object& o);        // world centre of o's rectangle
    void Press(Vec2 p, int id = 0);               // down, then a frame
    void Move(Vec2 p, int id = 0);                // move, then a frame
    void Release(Vec2 p, int id = 0);             // up, then a frame
    void Tap(Vec2 p, int id = 0);                 // press and release at p
    bool Tap(std::string_view path);              // at the centre of that object; false when it is absent
    void Drag(Vec2 from, Vec2 to, int steps = 10, int id = 0);  // press, `steps` moves a frame apart, release

private:
    PointerKind KindOf(int id) const { return id == 0 ? PointerKind::Mouse : PointerKind::Touch; }
    Scene& scene;
    InputSystem& input;
};
