/*
 * Scrolls a content object by writing its anchoredPosition. Pointer handlers place it at once
 * through Move, while OnFrame tracks finger speed, runs the fling or spring after release and
 * reports those moves through onValueChanged; SetContentPosition reports its own. OffsetFor holds
 * the bounds rule behind drag, wheel and frame alike. The position kept in placed tells the view's
 * own moves from outside ones, so code here that moves the content must update it too.
 */
#include "engine/widgets/ScrollView.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// A critically damped spring towards target (Game Programming Gems 4, 1.10).
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps a smoothTime of 0 from dividing by zero.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // Close to exp(-x): smoothTime 0.1 at dt 1/60 gives omega 20, x 0.333 and decay 0.717.
    // Starting at rest 100 units above the target, out lands 95.6 above it with velocity about
    // -478.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float out = target + (change + temp) * decay;
    if ((target - current > 0) == (out > target)) {  // never overshoot
        out = target;
        velocity = dt > 0 ? (out - target) / dt : 0;
    }
    return out;
}

// How far an elastic edge follows a pull: less and less the further it goes.
float RubberDelta(float over, float viewSize) {
    if (viewSize <= 0) return 0;
    // Approaches viewSize without reaching it: in a 1000-unit view a pull of 100 shows as 52 and
    // one of 1000 as 355.
    return (1 - 1 / (std::fabs(over) * 0.55f / viewSize + 1)) * viewSize * (over < 0 ? -1.0f : 1.0f);
}
}  // namespace

void ScrollView::Configure(const LayoutProps& p) {
    horizontal = p.Bool("horizontal", horizontal);
    vertical = p.Bool("vertical", vertical);
    movement = p.Enum("movement", movement,
                      {{"unrestricted", Movement::Unrestricted}, {"elastic", Movement::Elastic}, {"clamped", Movement::Clamped}});
    elasticity = p.Number("elasticity", elasticity);
    inertia = p.Bool("inertia", inertia);
    decelerationRate = p.Number("decelerationRate", decelerationRate);
    // OnFrame raises this to the power dt: above 1 a fling would gain speed, and a negative base
    // gives NaN for a fractional dt.
    if (decelerationRate < 0 || decelerationRate > 1) p.Fail("decelerationRate", "must lie between 0 and 1");
    scrollSensitivity = p.Number("scrollSensitivity", scrollSensitivity);
    viewportPath = p.String("viewport", viewportPath);
    contentPath = p.String("content", contentPath);
}

// Looked up on each call, so no child pointer is held; falling back on the owner lets callers
// dereference the result unchecked.
Object* ScrollView::Viewport() const {
    Object* v = viewportPath.empty() ? nullptr : Owner()->Find(viewportPath);
    return v ? v : Owner();
}

Object* ScrollView::Content() const { return contentPath.empty() ? nullptr : Owner()->Find(contentPath); }

Vec2 ScrollView::ContentPosition() const {
    Object* c = Content();
    return c ? c->rect.anchoredPosition : Vec2{};
}

void ScrollView::SetContentPosition(Vec2 p) {
    velocity = {0, 0};
    Object* c = Content();
    if (!c) return;
    const Vec2 before = c->rect.anchoredPosition;
    c->rect.anchoredPosition = p;
    // The move is made first because OffsetFor measures the content where it stands.
    if (movement == Movement::Clamped) c->rect.anchoredPosition += OffsetFor({0, 0});
    // Without this shift the next OnDrag would pull the content back to where the finger had it.
    if (dragging) dragStartContent = dragStartContent + (c->rect.anchoredPosition - before);
    if (c->rect.anchoredPosition != before) onValueChanged.Invoke(NormalizedPosition());
    // Set after the signal, so a position chosen by a handler counts as the view's own and OnFrame
    // does not report this move again.
    prevPosition = placed = c->rect.anchoredPosition;
    hasPrev = hasPlaced = true;
}

// Must run before a drag event or frame uses the position. If a layout shifts the content by 40
// mid-drag, dragStartContent gains 40 as well.
void ScrollView::FollowOutsideMove() {
    Object* c = Content();
    if (!c || !hasPlaced || c->rect.anchoredPosition == placed) return;
    velocity = {0, 0};
    if (dragging) dragStartContent = dragStartContent + (c->rect.anchoredPosition - placed);
    placed = c->rect.anchoredPosition;
}

void ScrollView::StopMovement() { velocity = {0, 0}; }

Rect ScrollView::ContentBoundsInViewport() const {
    Object* c = Content();
    if (!c) return {};
    const Affine toView = RectMath::WorldToLocal(*Viewport()) * RectMath::LocalToWorld(*c);
    const Rect r = RectMath::LocalRect(*c);
    const Vec2 corners[4] = {toView.Apply(r.Min()), toView.Apply({r.x + r.width, r.y}), toView.Apply(r.Max()),
                             toView.Apply({r.x, r.y + r.height})};
    const Extent e = BoundsOf(corners);
    return {e.min.x, e.min.y, e.max.x - e.min.x, e.max.y - e.min.y};
}

Vec2 ScrollView::OffsetFor(Vec2 delta) const {
    Vec2 offset{0, 0};
    Object* c = Content();
    if (!c || movement == Movement::Unrestricted) return offset;
    const Rect view = RectMath::LocalRect(*Viewport());
    const Rect content = ContentBoundsInViewport();
    for (int axis = 0; axis < 2; ++axis) {
        if (!(axis == 0 ? horizontal : vertical)) continue;
        // With a view of 0..1000 and content of 0..3000, delta 50 opens a gap at the low edge and
        // gives -50; delta -2100 puts cMax at 900 and gives +100.
        float cMin = At(content.Min(), axis) + At(delta, axis);
        float cMax = At(content.Max(), axis) + At(delta, axis);
        const float vMin = At(view.Min(), axis), vMax = At(view.Max(), axis);
        const float excess = (vMax - vMin) - (cMax - cMin);
        // Padding the content to the view's size leaves one resting place: 400 units in a view of
        // 1000 with pivot 0.5 gain 300 on each side and settle centred.
        if (excess > 0) {  // smaller than the view: it rests where its pivot says
            cMin -= excess * At(c->rect.pivot, axis);
            cMax += excess * (1 - At(c->rect.pivot, axis));
        }
        if (cMin > vMin)
            At(offset, axis) = vMin - cMin;
        else if (cMax < vMax)
            At(offset, axis) = vMax - cMax;
    }
    return offset;
}

Vec2 ScrollView::OutOfBounds() const { return OffsetFor({0, 0}); }

Vec2 ScrollView::NormalizedPosition() const {
    Vec2 n{0, 0};
    if (!Content()) return n;
    const Rect view = RectMath::LocalRect(*Viewport());
    const Rect content = ContentBoundsInViewport();
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = At(content.Size(), axis) - At(view.Size(), axis);
        if (hidden <= 0) {
            At(n, axis) = At(view.Min(), axis) > At(content.Min(), axis) ? 1.0f : 0.0f;
        } else {
            // With 2000 of 3000 units hidden and the content's low edge 500 before the view's,
            // this is 0.25.
            At(n, axis) = (At(view.Min(), axis) - At(content.Min(), axis)) / hidden;
        }
    }
    return n;
}

// Inverts NormalizedPosition by shifting the content from its current bounds. n is not limited to
// 0..1, and both axes are written, even one the player cannot scroll.
void ScrollView::SetNormalizedPosition(Vec2 n) {
    Object* c = Content();
    if (!c) return;
    const Rect view = RectMath::LocalRect(*Viewport());
    const Rect content = ContentBoundsInViewport();
    Vec2 p = c->rect.anchoredPosition;
    for (int axis = 0; axis < 2; ++axis) {
        const float hidden = std::max(0.0f, At(content.Size(), axis) - At(view.Size(), axis));
        const float wantMin = At(view.Min(), axis) - At(n, axis) * hidden;
        At(p, axis) += wantMin - At(content.Min(), axis);
    }
    SetContentPosition(p);
}

Vec2 ScrollView::PointerInViewport(Vec2 canvasPoint) const { return RectMath::WorldToLocal(*Viewport(), canvasPoint); }

void ScrollView::Move(Vec2 position) {
    Object* c = Content();
    if (!c) return;
    if (!horizontal) position.x = c->rect.anchoredPosition.x;
    if (!vertical) position.y = c->rect.anchoredPosition.y;
    // Recording placed here keeps FollowOutsideMove from taking this for an outside move. No
    // signal is sent; OnFrame notices the change.
    c->rect.anchoredPosition = placed = position;
    hasPlaced = true;
}

void ScrollView::OnInitializeDrag(const PointerData&) { velocity = {0, 0}; }

void ScrollView::OnBeginDrag(const PointerData& e) {
    if (!Content()) return;
    dragging = true;
    wheelScrolled = false;
    FollowOutsideMove();
    dragStartPointer = e.position;
    dragStartContent = ContentPosition();
    dragTravel = {0, 0};
}

void ScrollView::OnDrag(const PointerData& e) {
    Object* c = Content();
    if (!dragging || !c) return;
    FollowOutsideMove();
    // Both ends mapped through the view as it is now, so only the finger counts.
    const Vec2 delta = PointerInViewport(e.position) - PointerInViewport(dragStartPointer);
    Vec2 position = dragStartContent + delta;
    const Vec2 offset = OffsetFor(position - c->rect.anchoredPosition);
    position += offset;
    // position now sits on the edge, and part of the pull is given back: 100 past the top gives
    // offset -100, and subtracting -52 in a 1000-unit view leaves it 52 past.
    if (movement == Movement::Elastic) {
        const Rect view = RectMath::LocalRect(*Viewport());
        for (int axis = 0; axis < 2; ++axis)
            if (At(offset, axis) != 0) At(position, axis) -= RubberDelta(At(offset, axis), At(view.Size(), axis));
    }
    const Vec2 before = c->rect.anchoredPosition;
    Move(position);
    // Measured on the content after Move, so locked axes and the rubber edge do not inflate the
    // fling speed.
    dragTravel = dragTravel + (c->rect.anchoredPosition - before);
}

void ScrollView::OnEndDrag(const PointerData&) {
    dragging = false;
    flinging = inertia && velocity != Vec2{0, 0};
}

void ScrollView::OnScroll(const PointerData& e) {
    Object* c = Content();
    if (!c) return;
    Vec2 delta = e.scroll;
    if (vertical && !horizontal) {  // a plain wheel scrolls whichever axis can move
        // A step of (3, 1) on a vertical view becomes (0, 3), or 180 units at a sensitivity of 60.
        if (std::fabs(delta.x) > std::fabs(delta.y)) delta.y = delta.x;
        delta.x = 0;
    }
    if (horizontal && !vertical) {
        if (std::fabs(delta.y) > std::fabs(delta.x)) delta.x = delta.y;
        delta.y = 0;
    }
    Vec2 position = c->rect.anchoredPosition + delta * scrollSensitivity;
    if (movement == Movement::Clamped) position += OffsetFor(position - c->rect.anchoredPosition);
    velocity = {0, 0};
    // Selects the slower spring in OnFrame until the next drag begins.
    wheelScrolled = true;
    Move(position);
}

void ScrollView::OnHide() {
    dragging = false;
    velocity = {0, 0};
}

void ScrollView::OnFrame(float dt) {
    Object* c = Content();
    if (!c || dt <= 0) return;
    FollowOutsideMove();
    const Vec2 offset = OutOfBounds();
    if (!dragging && (offset != Vec2{0, 0} || velocity != Vec2{0, 0})) {
        Vec2 position = c->rect.anchoredPosition;
        for (int axis = 0; axis < 2; ++axis) {
            if (!(axis == 0 ? horizontal : vertical)) {
                At(velocity, axis) = 0;
                continue;
            }
            if (movement == Movement::Elastic && At(offset, axis) != 0) {
                flinging = false;   // the spring has it now
                float speed = At(velocity, axis);
                const float smooth = wheelScrolled ? elasticity * 3 : elasticity;
                // The target is worked out afresh each frame, so the spring follows bounds that
                // move, and it starts with the speed the fling had.
                At(position, axis) = SmoothDamp(At(position, axis), At(position, axis) + At(offset, axis), speed, smooth, dt);
                if (std::fabs(speed) < 1) speed = 0;
                At(velocity, axis) = speed;
            } else if (inertia && flinging) {
                // The power makes the loss per second independent of frame rate: at 0.135 and 1/60
                // s a frame keeps about 0.967 of the speed.
                At(velocity, axis) *= std::pow(decelerationRate, dt);
                if (std::fabs(At(velocity, axis)) < 1) At(velocity, axis) = 0;
                At(position, axis) += At(velocity, axis) * dt;
            } else {
                At(velocity, axis) = 0;
            }
        }
        if (movement == Movement::Clamped) {
            const Vec2 fix = OffsetFor(position - c->rect.anchoredPosition);
            position += fix;
            for (int axis = 0; axis < 2; ++axis)
                if (At(fix, axis) != 0) At(velocity, axis) = 0;
        }
        Move(position);
    }
    if (dragging && inertia) {
        // 20 units in 1/60 s is 1200 units per second, of which a sixth, 200, is taken in at
        // first. A finger held still feeds in zeros, so the speed fades before a late release.
        velocity = Lerp(velocity, dragTravel / dt, std::min(1.0f, dt * 10));
        dragTravel = {0, 0};
    }
    // The first pass only records the position, so starting up sends no signal.
    if (!hasPrev || c->rect.anchoredPosition != prevPosition) {
        if (hasPrev) onValueChanged.Invoke(NormalizedPosition());
        prevPosition = c->rect.anchoredPosition;
        hasPrev = true;
    }
}
