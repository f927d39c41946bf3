#pragma once
// Platform-neutral input as the window owner hands it in: the SDL loop turns
// mouse and touch into PointerEvents in canvas units (after letterboxing),
// tests build them directly.
#include <cstdint>
#include <string>

#include "engine/core/Math.h"

enum class PointerKind { Mouse, Touch };

struct PointerEvent {
    enum class Type { Down, Move, Up, Cancel, Scroll };
    Type type = Type::Down;
    int pointerId = 0;                   // 0 for the mouse; one id per finger while it is down
    Vec2 position;                       // canvas units, (0,0) top-left
    PointerKind kind = PointerKind::Mouse;
    Vec2 scroll;                         // Scroll only: wheel steps, y positive = content moves down (towards the top)

    static PointerEvent Make(Type t, Vec2 p, int id, PointerKind k) {
        PointerEvent e;
        e.type = t;
        e.pointerId = id;
        e.position = p;
        e.kind = k;
        return e;
    }
    static PointerEvent Down(Vec2 p, int id = 0, PointerKind k = PointerKind::Mouse) { return Make(Type::Down, p, id, k); }
    static PointerEvent Move(Vec2 p, int id = 0, PointerKind k = PointerKind::Mouse) { return Make(Type::Move, p, id, k); }
    static PointerEvent Up(Vec2 p, int id = 0, PointerKind k = PointerKind::Mouse) { return Make(Type::Up, p, id, k); }
};

enum class Key { Backspace, Delete, Left, Right, Home, End, Enter, Escape, Tab, Up, Down };

struct KeyEvent {
    Key key = Key::Enter;
    bool shift = false;
};
