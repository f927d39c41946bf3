#pragma once
// World placement of interface objects. Every object's RectTransform is read
// relative to its parent's rectangle; the chain ends at the nearest object
// carrying a Canvas (or at the scene root), whose rectangle is the logical
// canvas: (0,0) top-left, 1080 x 1920 units, y growing downwards.
//
// An object's local space has its pivot at (0,0), x right, y down, in its
// own unscaled units. World space is canvas units. Scale and rotation
// (degrees, clockwise on screen) apply about the pivot.
#include <array>

#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class LayoutProps;
class Object;

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;  // top-left corner and size

    Vec2 Min() const { return {x, y}; }
    Vec2 Max() const { return {x + width, y + height}; }
    Vec2 Size() const { return {width, height}; }
    Vec2 Center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    bool Contains(Vec2 p) const { return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height; }
    bool operator==(const Rect&) const = default;
};

// A 2D affine map: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct Affine {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    Vec2 Apply(Vec2 p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
    Vec2 ApplyVector(Vec2 v) const { return {a * v.x + c * v.y, b * v.x + d * v.y}; }  // no translation
    Affine operator*(const Affine& o) const;                 // this after o
    Affine Inverse() const;                                  // identity-safe; a degenerate map (scale 0) inverts to all zeros
    bool IsDegenerate() const;                               // zero scale on an axis: nothing maps back
    static Affine Translate(Vec2 t) { return {1, 0, 0, 1, t.x, t.y}; }
    static Affine Scale(Vec2 s) { return {s.x, 0, 0, s.y, 0, 0}; }
    static Affine Rotate(float degreesClockwise);
};

// Marks the root of an interface: its object's rectangle is the logical
// canvas whatever its RectTransform says. The Canvas also runs the
// automatic layout pass of its tree once per frame (Animate stage), so
// layout groups are up to date before anything is drawn.
class Canvas : public Component {
public:
    static constexpr float WIDTH = 1080;
    static constexpr float HEIGHT = 1920;

    Vec2 size{WIDTH, HEIGHT};                                // logical units; 1080 x 1920 for the game
    bool autoLayout = true;                                  // rebuild layout groups every frame before drawing

    void Configure(const LayoutProps& p);                    // layouts: "size", "autoLayout"
    void OnCreate() override;
    void OnDestroy() override;

    static Canvas* Of(const Object& o);                      // nearest Canvas on o or an ancestor; null when none
    static Object* RootOf(const Object& o);                  // the canvas object above o, else the scene root

private:
    Fresh<uint64_t> hook{0};
};

// Where an object is, all at once: its local rectangle and its local->world
// map. A tree walk passes the parent's placement down and gets each child's
// in O(1), where LocalToWorld(o) walks the whole chain every time.
struct Placement {
    Affine toWorld;   // local space -> canvas units
    Rect local;       // the rectangle in local space (pivot at 0,0)
};

namespace RectMath {
Placement PlacementOf(const Object& o);                      // one walk up the chain
Placement ChildPlacement(const Placement& parent, const Object& child);  // O(1): child of an object placed at parent
Vec2 ParentSize(const Object& o);                            // size of the rectangle o is anchored in
Vec2 Size(const Object& o);                                  // o's own width and height (unscaled)
Rect LocalRect(const Object& o);                             // o's rectangle in its local space (pivot at 0,0)
Vec2 PivotInParent(const Object& o);                         // where o's pivot sits in its parent's local space
Affine LocalToParent(const Object& o);                       // o's local space -> parent's local space
Affine LocalToWorld(const Object& o);                        // o's local space -> canvas units
Affine WorldToLocal(const Object& o);                        // inverse of LocalToWorld
Vec2 LocalToWorld(const Object& o, Vec2 local);
Vec2 WorldToLocal(const Object& o, Vec2 world);
std::array<Vec2, 4> WorldCorners(const Object& o);           // top-left, top-right, bottom-right, bottom-left
Rect WorldRect(const Object& o);                             // axis-aligned bounds of the world corners
bool ContainsWorldPoint(const Object& o, Vec2 world);        // inside o's (possibly rotated) rectangle
Vec2 WorldScale(const Object& o);                            // product of localScale up the chain
float WorldRotation(const Object& o);                        // sum of rotations up the chain, degrees

Vec2 WorldPosition(const Object& o);                         // o's pivot in canvas units
void SetWorldPosition(Object& o, Vec2 world);                // moves anchoredPosition so the pivot lands there
void SetSize(Object& o, Vec2 size);                          // sets sizeDelta so the rectangle has this size
void SetAnchorsTopLeft(Object& o);                           // anchors at the parent's top-left, size and place kept
}  // namespace RectMath
