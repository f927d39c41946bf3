/*
 * Turns player gestures into pointer events, feeding one to the input system and then advancing
 * the scene one frame, so the interface has handled it before the next arrives. Tap and Drag are
 * built from Press, Move and Release.
 */
#include "tests/support/UiDriver.h"

#include "engine/widgets/RectMath.h"

Vec2 UiDriver::CenterOf(const Object& o) { return RectMath::LocalToWorld(o, RectMath::LocalRect(o).Center()); }

void UiDriver::Press(Vec2 p, int id) {
    input.Feed(PointerEvent::Down(p, id, KindOf(id)));
    scene.Advance(frame, frame);
}

void UiDriver::Move(Vec2 p, int id) {
    input.Feed(PointerEvent::Move(p, id, KindOf(id)));
    scene.Advance(frame, frame);
}

void UiDriver::Release(Vec2 p, int id) {
    input.Feed(PointerEvent::Up(p, id, KindOf(id)));
    scene.Advance(frame, frame);
}

void UiDriver::Tap(Vec2 p, int id) {
    Press(p, id);
    Release(p, id);
}

bool UiDriver::Tap(std::string_view path) {
    Object* o = scene.Find(path);
    if (!o) return false;
    Tap(CenterOf(*o));
    return true;
}

void UiDriver::Drag(Vec2 from, Vec2 to, int steps, int id) {
    Press(from, id);
    // Starts at 1 because Press already covered `from`: four steps from 0 to 100 move to 25, 50,
    // 75 and 100.
    for (int i = 1; i <= steps; ++i) Move(Lerp(from, to, static_cast<float>(i) / static_cast<float>(steps)), id);
    Release(to, id);
}
