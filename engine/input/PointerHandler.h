#pragma once
// What components implement to hear the pointer. The input system finds,
// for the top-most raycast target under a press, the nearest object at or
// above it whose shown components implement each interface:
//
//   PressHandler  OnPointerDown at the press, OnPointerUp at the release (wherever it is)
//   ClickHandler  OnPointerClick when released over the same handler, not dragged
//   DragHandler   OnInitializeDrag at the press; OnBeginDrag once the pointer
//                 moved beyond the drag threshold, then OnDrag per move and
//                 OnEndDrag at the release
//   DragEnterHandler  a DragHandler that also takes a drag begun elsewhere:
//                 when a pressed pointer that no drag handler took moves
//                 onto it, OnDragEnter (the step into it: position - delta
//                 lies outside), then OnDrag per move and OnEndDrag at the
//                 release, as if the drag had begun there
//   ScrollHandler OnScroll for the mouse wheel over it
//   FocusHandler  the keyboard: OnFocus/OnBlur, typed text and keys (input fields)
//
// A press target that is not the drag target gets OnPointerUp as the drag
// begins and no click (a button inside a scroll view). Every interface
// derives from InputReceiver, whose destructor makes the input system forget
// it, so a destroyed component never gets another call. The input system
// lives with the widgets it hit-tests, above this folder, so it hands its
// forget call down here (SetForgetHook) instead of being included.
#include <string_view>

#include "engine/core/Math.h"
#include "engine/input/PointerEvent.h"

class Object;

struct PointerData {
    int pointerId = 0;
    PointerKind kind = PointerKind::Mouse;
    Vec2 position;            // now, canvas units
    Vec2 delta;               // since the previous event of this pointer
    Vec2 pressPosition;       // where it went down
    Object* pressedObject = nullptr;  // the raycast target hit at the press
    Object* hitObject = nullptr;      // the raycast target under the pointer now (may be null)
    bool dragging = false;
    Vec2 scroll;              // ScrollHandler only
};

class InputReceiver {
public:
    using ForgetHook = void (*)(InputReceiver* receiver);
    virtual ~InputReceiver();                       // runs the forget hook, when one is set
    static void SetForgetHook(ForgetHook hook);     // the input system sets this as it is made; main thread
protected:
    InputReceiver() = default;
    InputReceiver(const InputReceiver&) = default;
    InputReceiver& operator=(const InputReceiver&) = default;
};

class PressHandler : public virtual InputReceiver {
public:
    virtual void OnPointerDown(const PointerData& e) = 0;
    virtual void OnPointerUp(const PointerData& e) = 0;
};

class ClickHandler : public virtual InputReceiver {
public:
    virtual void OnPointerClick(const PointerData& e) = 0;
};

class DragHandler : public virtual InputReceiver {
public:
    virtual void OnInitializeDrag(const PointerData&) {}  // at the press, before any drag (stop a fling)
    virtual void OnBeginDrag(const PointerData& e) = 0;
    virtual void OnDrag(const PointerData& e) = 0;
    virtual void OnEndDrag(const PointerData& e) = 0;
};

class DragEnterHandler : public DragHandler {
public:
    virtual void OnDragEnter(const PointerData& e) = 0;  // a drag with no handler of its own came onto this one
};

class ScrollHandler : public virtual InputReceiver {
public:
    virtual void OnScroll(const PointerData& e) = 0;
};

class FocusHandler : public virtual InputReceiver {
public:
    virtual void OnFocus() = 0;
    virtual void OnBlur() = 0;                           // focus moved elsewhere or was cleared
    virtual void OnTextInput(std::string_view utf8) = 0;
    virtual void OnKey(const KeyEvent& key) = 0;
};
