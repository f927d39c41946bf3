/*
 * Turns raw pointer, key and text events into calls on the widgets of a scene. Fed events wait in
 * a queue until the scene's Input stage, while Dispatch routes a pointer event at once. A press
 * raycasts the tree and records its handlers in a PointerState; later moves and the release go to
 * those handlers, not to whatever lies beneath by then. Keys and text go to the one focused
 * receiver. Handlers can change focus, feed events or remove receivers, so state is looked up
 * again after calls, and Forget clears pointers to receivers that go away.
 */
#include "engine/widgets/InputSystem.h"

#include <algorithm>

#include "engine/scene/Object.h"
#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Graphic.h"
#include "engine/widgets/Input.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/WidgetKind.h"

namespace {
// Systems in order of creation. The last one is current, so when it is destroyed the one before it
// takes over again.
std::vector<InputSystem*>& LiveSystems() {
    static std::vector<InputSystem*> systems;
    return systems;
}

// The receiver behind a handler is a component; it hears nothing while hidden.
bool Usable(InputReceiver* r) {
    // A cast across from the handler interface to the component that implements it; a receiver
    // that is not a component is treated as unusable.
    auto* c = dynamic_cast<Component*>(r);
    return c && c->IsShown() && !c->IsDestroyed();
}

bool SameReceiver(InputReceiver* a, InputReceiver* b) { return a && b && a == b; }

// Searches down from root comparing addresses and never reads target, so a pointer kept from an
// earlier event can be tested before anything is called on it.
bool InTree(const Object* root, const Object* target) {
    if (!target || !root) return false;
    if (root == target) return true;
    for (auto& c : root->Children())
        if (InTree(c.get(), target)) return true;
    return false;
}

// Point p in local space of the placement; false when the map is degenerate.
bool ToLocal(const Placement& pl, Vec2 p, Vec2& local) {
    if (pl.toWorld.IsDegenerate()) return false;
    local = pl.toWorld.Inverse().Apply(p);
    return true;
}

// Whole subtrees the pointer cannot reach: inactive, a group that lets it
// through or is fully transparent, or a mask the point lies outside.
bool SubtreeBlocked(const Object& o, const Placement& pl, Vec2 p) {
    if (!o.IsActiveSelf() || o.IsDestroying()) return true;
    for (auto& c : o.Components()) {
        const uint32_t k = WidgetKindOf(*c);
        // A disabled group or mask has no effect, and other components are skipped.
        if (!(k & (KIND_FADE_GROUP | KIND_RECT_MASK)) || !c->IsEnabled()) continue;
        if (k & KIND_FADE_GROUP) {
            auto* g = static_cast<const FadeGroup*>(c.get());
            if (!g->blocksRaycasts || g->alpha <= 0) return true;
        } else {
            // The mask tests the point against its own object's rectangle, in that object's local
            // space, so rotated or scaled masks work.
            Vec2 local;
            if (!ToLocal(pl, p, local) || !pl.local.Contains(local)) return true;
        }
    }
    return false;
}

// One accepting graphic is enough. The local point is worked out once, at the first eligible
// graphic, since an object's graphics share its placement.
bool SelfHit(const Object& o, const Placement& pl, Vec2 p) {
    bool haveLocal = false;
    Vec2 local;
    for (auto& c : o.Components()) {
        auto* g = AsKind<Graphic>(*c, KIND_GRAPHIC);
        if (!g || !g->raycastTarget || !g->IsShown()) continue;
        if (!haveLocal) {
            if (!ToLocal(pl, p, local)) return false;
            if (!pl.local.Contains(local)) return false;  // every graphic lies within its rectangle
            haveLocal = true;
        }
        if (g->HitTestLocal(local)) return true;
    }
    return false;
}

// Walks in reverse drawing order, later siblings before earlier ones and children before their
// parent, so the first object in `out` is the topmost. With firstOnly the walk unwinds at the
// first hit.
void Collect(Object& o, const Placement& pl, Vec2 p, std::vector<Object*>& out, bool firstOnly) {
    if (SubtreeBlocked(o, pl, p)) return;
    const auto& kids = o.Children();
    for (size_t i = kids.size(); i-- > 0;) {
        Collect(*kids[i], RectMath::ChildPlacement(pl, *kids[i]), p, out, firstOnly);
        if (firstOnly && !out.empty()) return;
    }
    if (SelfHit(o, pl, p)) out.push_back(&o);
}
}  // namespace

InputSystem::InputSystem(Scene& s) : scene(s), root(&s.Root()) {
    // Fed events are handled at this stage of the scene's update; the destructor must remove the
    // hook because the lambda holds `this`.
    hook = scene.AddHook(Scene::Stage::Input, [this](float) { ProcessQueued(); });
    LiveSystems().push_back(this);
    InputReceiver::SetForgetHook(&InputSystem::Forget);
}

InputSystem::~InputSystem() {
    scene.RemoveHook(hook);
    std::erase(LiveSystems(), this);
}

InputSystem* InputSystem::Current() { return LiveSystems().empty() ? nullptr : LiveSystems().back(); }

void InputSystem::Forget(InputReceiver* receiver) {
    // The hook is static and shared, so each live system drops the receiver, not only the current
    // one.
    for (InputSystem* s : LiveSystems()) s->ForgetReceiver(receiver);
}

// Clears the pointers without calling the receiver: no OnPointerUp, OnEndDrag or OnBlur is sent
// from here. The keys are compared as InputReceiver pointers, since the handler pointers have
// different types.
void InputSystem::ForgetReceiver(InputReceiver* r) {
    for (PointerState& s : states) {
        if (SameReceiver(s.pressKey, r)) s.press = nullptr, s.pressKey = nullptr;
        if (SameReceiver(s.clickKey, r)) s.click = nullptr, s.clickKey = nullptr;
        if (SameReceiver(s.dragKey, r)) s.drag = nullptr, s.dragKey = nullptr;
    }
    if (SameReceiver(focusedKey, r)) focused = nullptr, focusedKey = nullptr;
}

void InputSystem::SetRoot(Object* r) { root = r ? r : &scene.Root(); }

void InputSystem::Feed(const PointerEvent& e) { queue.push_back({Queued::Kind::Pointer, e, {}, {}}); }

void InputSystem::Feed(const KeyEvent& e) { queue.push_back({Queued::Kind::Key, {}, e, {}}); }

void InputSystem::FeedText(std::string utf8) { queue.push_back({Queued::Kind::Text, {}, {}, std::move(utf8)}); }

void InputSystem::Dispatch(const PointerEvent& e) { Route(e); }

void InputSystem::ProcessQueued() {
    while (!queue.empty()) {
        // Taken off the queue before it is handled, so a handler may feed more events; those are
        // handled in this same loop, after the ones already waiting.
        Queued q = std::move(queue.front());
        queue.pop_front();
        switch (q.kind) {
        case Queued::Kind::Pointer: Route(q.pointer); break;
        case Queued::Kind::Key:
            // Focus is read for each event: if a key moves the focus, text queued after it goes to
            // the new receiver.
            if (focused && Usable(focusedKey)) focused->OnKey(q.key);
            break;
        case Queued::Kind::Text:
            if (focused && Usable(focusedKey)) focused->OnTextInput(q.text);
            break;
        }
    }
}

Object* InputSystem::Raycast(Vec2 p) const {
    std::vector<Object*> out;
    if (root) Collect(*root, RectMath::PlacementOf(*root), p, out, true);
    return out.empty() ? nullptr : out.front();
}

std::vector<Object*> InputSystem::RaycastAll(Vec2 p) const {
    std::vector<Object*> out;
    if (root) Collect(*root, RectMath::PlacementOf(*root), p, out, false);
    return out;
}

// A pressed pointer answers from the hit stored at its last event, while a hovering mouse (id 0)
// is raycast afresh. Being over a child counts as being over its ancestors.
bool InputSystem::IsPointerOver(const Object& o, int pointerId) const {
    for (const PointerState& s : states)
        if (s.touch.pointerId == pointerId) {
            // The hit object may have left the tree since that event, so this is checked before
            // its parents are followed.
            if (!InTree(root, s.hit)) return false;
            for (const Object* at = s.hit; at; at = at->Parent())
                if (at == &o) return true;
            return false;
        }
    if (pointerId == 0 && hoverValid) {
        const Object* hit = Raycast(hoverPosition);
        for (const Object* at = hit; at; at = at->Parent())
            if (at == &o) return true;
    }
    return false;
}

void InputSystem::SetFocus(FocusHandler* receiver) {
    if (receiver == focused) return;
    FocusHandler* old = focused;
    InputReceiver* oldKey = focusedKey;
    // The new focus is stored before the old receiver hears OnBlur, so a listener asking who is
    // focused gets the new answer and may itself move the focus.
    focused = receiver;
    focusedKey = receiver;
    // A receiver losing focus because it is being hidden is told too.
    if (old)
        if (auto* c = dynamic_cast<Component*>(oldKey); c && !c->IsDestroyed()) old->OnBlur();
    // OnBlur may have moved the focus on, or the receiver may have been forgotten; OnFocus is sent
    // only if this receiver still holds it.
    if (receiver && focused == receiver) receiver->OnFocus();
}

InputSystem::PointerState* InputSystem::StateOf(int pointerId) {
    for (PointerState& s : states)
        if (s.touch.pointerId == pointerId) return &s;
    return nullptr;
}

// Objects that have left the tree since the press are reported as null, so handlers do not receive
// stale pointers.
PointerData InputSystem::DataOf(const PointerState& s, Vec2 delta) const {
    PointerData d;
    d.pointerId = s.touch.pointerId;
    d.kind = s.touch.kind;
    d.position = s.touch.position;
    d.delta = delta;
    d.pressPosition = s.touch.pressPosition;
    d.pressedObject = InTree(root, s.pressedObject) ? s.pressedObject : nullptr;
    d.hitObject = InTree(root, s.hit) ? s.hit : nullptr;
    d.dragging = s.dragging;
    return d;
}

void InputSystem::Route(const PointerEvent& e) {
    switch (e.type) {
    case PointerEvent::Type::Down: RouteDown(e); break;
    case PointerEvent::Type::Move: RouteMove(e); break;
    case PointerEvent::Type::Up: RouteUp(e, false); break;
    case PointerEvent::Type::Cancel: RouteUp(e, true); break;
    case PointerEvent::Type::Scroll: RouteScroll(e); break;
    }
    // The public list is rebuilt once the handlers have run; during a press, its own pointer is
    // therefore not listed yet.
    pointers.clear();
    for (const PointerState& s : states) pointers.push_back(s.touch);
}

void InputSystem::RouteDown(const PointerEvent& e) {
    if (StateOf(e.pointerId)) RouteUp(e, true);  // a lost release: finish the old press first
    PointerState s;
    s.touch.pointerId = e.pointerId;
    s.touch.kind = e.kind;
    s.touch.position = s.touch.pressPosition = e.position;
    // Uses the scene's clock, so press times compare with that clock's time.
    s.touch.pressTime = scene.GetClock().time;
    s.hit = s.pressedObject = Raycast(e.position);
    s.press = FindHandler<PressHandler>(s.hit);
    s.pressKey = s.press;
    s.click = FindHandler<ClickHandler>(s.hit);
    s.clickKey = s.click;
    s.drag = FindHandler<DragHandler>(s.hit);
    s.dragKey = s.drag;
    s.clickEligible = true;
    if (e.kind == PointerKind::Mouse) hoverPosition = e.position, hoverValid = true;
    states.push_back(s);

    // A press anywhere but on the focused receiver ends its edit.
    if (focused) {
        FocusHandler* under = FindHandler<FocusHandler>(s.hit);
        // Happens before OnPointerDown, so the old field's onEndEdit fires before the pressed
        // widget reacts.
        if (under != focused) SetFocus(nullptr);
    }
    // Ending the edit may have run handlers that changed `states`, which can move or remove
    // entries; the entry is found again by id before each call.
    PointerState* st = StateOf(e.pointerId);
    if (st && st->drag && Usable(st->dragKey)) st->drag->OnInitializeDrag(DataOf(*st, {0, 0}));
    st = StateOf(e.pointerId);
    if (st && st->press && Usable(st->pressKey)) st->press->OnPointerDown(DataOf(*st, {0, 0}));
}

// For a pressed pointer the steps are: drop hidden receivers, look for a drag to take over, decide
// whether a drag starts, then deliver it.
void InputSystem::RouteMove(const PointerEvent& e) {
    if (e.kind == PointerKind::Mouse) hoverPosition = e.position, hoverValid = true;
    PointerState* s = StateOf(e.pointerId);
    if (!s) return;  // a hovering mouse: nothing is pressed
    const Vec2 delta = e.position - s->touch.position;
    s->touch.position = e.position;
    s->hit = Raycast(e.position);
    // A press target that was hidden is dropped without OnPointerUp.
    if (s->press && !Usable(s->pressKey)) s->press = nullptr, s->pressKey = nullptr;
    if (s->drag && !Usable(s->dragKey)) {
        if (s->dragging) s->dragging = false;  // hidden mid-drag: it simply stops hearing
        s->drag = nullptr, s->dragKey = nullptr;
    }
    DragEnterHandler* entered = nullptr;
    if (!s->drag) {
        // A drag that began where nothing takes drags (a card's frame) is
        // taken by the first receiver it enters that accepts one.
        entered = FindHandler<DragEnterHandler>(s->hit);
        if (entered) s->drag = entered, s->dragKey = entered;
    }
    // Distance is measured from the press position, so small steps add up: with a threshold of 10,
    // three moves of 4 in one direction start the drag at 12. Entering a DragEnterHandler starts
    // it regardless of distance.
    if (!s->dragging && (entered || (e.position - s->touch.pressPosition).Length() >= dragThreshold)) {
        // Moving this far costs the click even when nothing takes the drag.
        s->clickEligible = false;
        if (s->drag) {
            s->dragging = true;
            // The press target lets go when someone else takes the drag (a button inside a scroll view).
            if (s->press && static_cast<InputReceiver*>(s->press) != static_cast<InputReceiver*>(s->drag)) {
                PressHandler* press = s->press;
                // Cleared before the call, so the later release does not send a second
                // OnPointerUp.
                s->press = nullptr, s->pressKey = nullptr;
                press->OnPointerUp(DataOf(*s, delta));
                s = StateOf(e.pointerId);
                if (!s) return;
            }
            // The OnPointerUp above may have removed the receiver, which clears s->drag; comparing
            // the two avoids calling it.
            if (entered && s->drag == entered) {
                entered->OnDragEnter(DataOf(*s, delta));  // the step in is its first move
                return;
            }
            if (s->drag) s->drag->OnBeginDrag(DataOf(*s, delta));
            s = StateOf(e.pointerId);
            if (!s) return;
        }
    }
    // The move that starts an ordinary drag sends OnBeginDrag and then OnDrag with the same delta,
    // so the first step is not lost. OnDragEnter returned earlier and stands in for both.
    if (s->dragging && s->drag) s->drag->OnDrag(DataOf(*s, delta));
}

void InputSystem::RouteUp(const PointerEvent& e, bool cancelled) {
    PointerState* sp = StateOf(e.pointerId);
    if (!sp) return;
    const Vec2 delta = e.position - sp->touch.position;
    sp->touch.position = e.position;
    sp->hit = Raycast(e.position);
    PointerState s = *sp;  // handlers may feed more events; work on a copy
    // Removed before the handlers run, so a new press with the same id dispatched from one of them
    // starts clean instead of cancelling this one.
    std::erase_if(states, [&](const PointerState& x) { return x.touch.pointerId == e.pointerId; });
    const PointerData data = DataOf(s, delta);

    if (s.press && Usable(s.pressKey)) s.press->OnPointerUp(data);
    // A click needs the release to land on the same click handler as the press, and no drag
    // distance in between. A cancelled press skips only this step: OnPointerUp and OnEndDrag are
    // still sent.
    if (!cancelled && s.clickEligible && s.click && Usable(s.clickKey) && FindHandler<ClickHandler>(s.hit) == s.click)
        s.click->OnPointerClick(data);
    if (s.dragging && s.drag && Usable(s.dragKey)) s.drag->OnEndDrag(data);
}

// Scrolling needs no press: it goes to whatever lies under the position now and leaves the pointer
// states alone.
void InputSystem::RouteScroll(const PointerEvent& e) {
    Object* hit = Raycast(e.position);
    if (auto* h = FindHandler<ScrollHandler>(hit)) {
        PointerData d;
        d.pointerId = e.pointerId;
        d.kind = e.kind;
        d.position = d.pressPosition = e.position;
        d.hitObject = hit;
        d.scroll = e.scroll;
        h->OnScroll(d);
    }
}

namespace Input {
const std::vector<Touch>& Touches() {
    // One shared list, refilled on each call, including through TouchCount. Copy it to keep it,
    // and do not call either function while iterating over it.
    static std::vector<Touch> touches;
    touches.clear();
    if (InputSystem* s = InputSystem::Current())
        for (const Touch& t : s->Pointers())
            if (t.kind == PointerKind::Touch) touches.push_back(t);
    return touches;
}

int TouchCount() { return static_cast<int>(Touches().size()); }

bool MouseHeld() {
    // The list holds only pressed pointers, so a mouse entry in it means the mouse is held; a
    // hovering mouse is not listed.
    if (InputSystem* s = InputSystem::Current())
        for (const Touch& t : s->Pointers())
            if (t.kind == PointerKind::Mouse) return true;
    return false;
}

Vec2 MousePosition() {
    InputSystem* s = InputSystem::Current();
    return s ? s->MousePosition() : Vec2{};
}
}  // namespace Input
