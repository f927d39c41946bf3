#pragma once
// Routes pointer and keyboard input to the interface. It lives with the
// widgets because hit-testing reads them (graphics, fade groups, masks);
// the events and handler interfaces it routes to sit below, in input/.
// Built with the scene it serves, it registers itself as the scene's Input
// stage hook; events handed to Feed wait for the next frame's input stage
// and are routed there in the order they came. Feed-and-route-now
// (Dispatch) serves tests that look at the result before any frame runs.
//
// Hit-testing walks the tree in draw order from the top: later siblings and
// children are above earlier ones. Skipped: inactive objects (and their
// subtrees), hidden or non-raycast graphics, subtrees under a FadeGroup that
// does not block raycasts or whose alpha is 0, points outside a RectMask,
// and image pixels below the image's alpha threshold. A non-interactable
// widget still catches the pointer (nothing beneath hears it); it simply
// does nothing.
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/PointerEvent.h"
#include "engine/input/PointerHandler.h"
#include "engine/scene/Scene.h"

class Component;
class Graphic;

struct Touch {
    int pointerId = 0;
    PointerKind kind = PointerKind::Touch;
    Vec2 position;            // canvas units
    Vec2 pressPosition;
    double pressTime = 0;     // scene time of the press
};

class InputSystem {
public:
    explicit InputSystem(Scene& scene);
    ~InputSystem();
    InputSystem(const InputSystem&) = delete;
    InputSystem& operator=(const InputSystem&) = delete;

    static InputSystem* Current();                         // the most recent live one (the game's)

    void Feed(const PointerEvent& e);                      // routed in the next frame's input stage
    void Feed(const KeyEvent& e);                          // to the focused receiver
    void FeedText(std::string utf8);                       // typed text, to the focused receiver
    void Dispatch(const PointerEvent& e);                  // route now (tests)
    void ProcessQueued();                                  // route everything fed so far (the hook calls this)

    float dragThreshold = 10;                              // canvas units a press moves before it becomes a drag

    // What is under a point, top-most first or only the top one. Honours
    // everything listed above; used by routing and by tests.
    Object* Raycast(Vec2 canvasPoint) const;
    std::vector<Object*> RaycastAll(Vec2 canvasPoint) const;
    void SetRoot(Object* root);                            // limit hit-testing to this tree (default: the scene root)

    const std::vector<Touch>& Pointers() const { return pointers; }  // every pointer held down now, in press order
    bool IsPointerOver(const Object& o, int pointerId = 0) const;    // the pointer's last hit is o or inside it
    Vec2 MousePosition() const { return hoverPosition; }             // last mouse position seen, pressed or not

    void SetFocus(FocusHandler* receiver);                 // null clears; OnBlur/OnFocus as focus moves
    FocusHandler* Focused() const { return focused; }
    bool WantsTextInput() const { return focused != nullptr; }  // the window owner turns the soft keyboard on

    static void Forget(InputReceiver* receiver);           // called by ~InputReceiver on every live system

private:
    struct PointerState {
        Touch touch;
        Object* hit = nullptr;
        Object* pressedObject = nullptr;
        PressHandler* press = nullptr;
        ClickHandler* click = nullptr;
        DragHandler* drag = nullptr;
        // The same receivers as plain keys, taken while they were alive, so
        // ~InputReceiver can be matched without touching a dying object.
        InputReceiver* pressKey = nullptr;
        InputReceiver* clickKey = nullptr;
        InputReceiver* dragKey = nullptr;
        bool dragging = false;
        bool clickEligible = false;
    };
    struct Queued {
        enum class Kind { Pointer, Key, Text } kind;
        PointerEvent pointer;
        KeyEvent key;
        std::string text;
    };

    void Route(const PointerEvent& e);
    void RouteDown(const PointerEvent& e);
    void RouteMove(const PointerEvent& e);
    void RouteUp(const PointerEvent& e, bool cancelled);
    void RouteScroll(const PointerEvent& e);
    PointerState* StateOf(int pointerId);
    PointerData DataOf(const PointerState& s, Vec2 delta) const;
    void ForgetReceiver(InputReceiver* r);

    Scene& scene;
    Object* root = nullptr;
    Scene::HookHandle hook = 0;
    std::deque<Queued> queue;
    std::vector<PointerState> states;
    std::vector<Touch> pointers;
    FocusHandler* focused = nullptr;
    InputReceiver* focusedKey = nullptr;
    Vec2 hoverPosition;
    bool hoverValid = false;
};

// Handler lookup shared with widgets that route on their own (the nearest
// shown component at or above `from` that implements T).
template <class T>
T* FindHandler(Object* from) {
    for (Object* o = from; o; o = o->Parent())
        for (auto& c : o->Components())
            if (c->IsShown())
                if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}
