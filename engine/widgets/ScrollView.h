#pragma once
// A viewport onto a larger content rectangle that the player drags, with
// fling (inertia) and bounds that are either elastic (content springs back)
// or clamped. The content's anchoredPosition is the scroll position; game
// code may set it directly (snap to a section). Only the finger flings: a
// move the view did not make (code, a layout) ends a fling, a drag carries
// on from where such a move left the content, a view that moves under a
// still finger (a screen sliding in) does not scroll, and a spring-back
// stops where the bounds are met, even when a layout moves them. Children it uses:
// "Viewport" (usually with a RectMask) and "Viewport/Content"; either may
// be named otherwise through the paths.
#include <string>

#include "engine/core/Signal.h"
#include "engine/input/PointerHandler.h"
#include "engine/scene/Component.h"
#include "engine/widgets/RectMath.h"

class ScrollView : public Component, public DragHandler, public ScrollHandler {
public:
    enum class Movement { Unrestricted, Elastic, Clamped };

    bool horizontal = false;
    bool vertical = true;
    Movement movement = Movement::Elastic;
    float elasticity = 0.1f;                 // seconds the spring-back takes, roughly
    bool inertia = true;
    float decelerationRate = 0.135f;         // velocity kept after one second of fling
    float scrollSensitivity = 60;            // canvas units per wheel step
    std::string viewportPath = "Viewport";
    std::string contentPath = "Viewport/Content";

    Signal<void(Vec2), ScrollView> onValueChanged;  // normalized position, whenever the content moved

    Object* Viewport() const;                // this object when the viewport child is absent
    Object* Content() const;                 // null when the content child is absent: nothing scrolls
    Vec2 ContentPosition() const;            // content's anchoredPosition
    void SetContentPosition(Vec2 p);         // stops any fling; applies clamping when Clamped
    Vec2 Velocity() const { return velocity; }  // the fling, canvas units per second
    void StopMovement();                     // ends a fling; an elastic spring-back still runs
    bool IsDragging() const { return dragging; }

    // 0..1 per axis: x 0 = left edge shown, y 0 = top edge shown.
    Vec2 NormalizedPosition() const;
    void SetNormalizedPosition(Vec2 n);
    Rect ContentBoundsInViewport() const;    // content rectangle in the viewport's local space
    Vec2 OutOfBounds() const;                // how far the content must move to be back in bounds (0,0 = in)

    // Layouts: "horizontal", "vertical", "movement", "elasticity", "inertia", "decelerationRate" (0..1),
    // "scrollSensitivity", "viewport", "content".
    void Configure(const LayoutProps& p);

    void OnFrame(float dt) override;         // fling, deceleration and spring-back
    void OnHide() override;                  // drops a drag or fling in progress
    void OnInitializeDrag(const PointerData& e) override;
    void OnBeginDrag(const PointerData& e) override;
    void OnDrag(const PointerData& e) override;
    void OnEndDrag(const PointerData& e) override;
    void OnScroll(const PointerData& e) override;

private:
    Vec2 PointerInViewport(Vec2 canvasPoint) const;
    Vec2 OffsetFor(Vec2 delta) const;             // OutOfBounds if the content moved by delta
    void Move(Vec2 position);                     // sets the content position (enabled axes only)
    void FollowOutsideMove();                     // the content moved by someone else: no fling, a drag goes on from there
    // A copy starts at rest.
    Fresh<bool> dragging{false};
    Fresh<Vec2> velocity;
    Fresh<Vec2> dragStartPointer;                 // in canvas units: the view's own motion cancels out of the drag
    Fresh<Vec2> dragTravel;                       // how far the finger moved the content since the last frame
    Fresh<Vec2> placed;                           // where this view last left the content
    Fresh<bool> hasPlaced{false};
    Fresh<bool> flinging{false};                  // the velocity is a released finger's, not a spring's
    Fresh<Vec2> dragStartContent;
    Fresh<Vec2> prevPosition;
    Fresh<bool> hasPrev{false};
    Fresh<bool> wheelScrolled{false};
};
