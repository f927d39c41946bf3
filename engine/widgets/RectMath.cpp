/*
 * Turns anchors, pivots, rotation and scale into rectangles and matrices, and converts points
 * between an object's local space and the space of its canvas. Most queries go through
 * PlacementOf, which climbs to the nearest canvas or the scene root and multiplies placements back
 * down with ChildPlacement. Nothing is cached, so results follow the rects as they stand and each
 * query pays for the climb. Local space has its origin at the object's pivot, with y growing
 * downwards. The canvas component here also runs the layout rebuild as a scene hook.
 */
#include "engine/widgets/RectMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/scene/Scene.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/WidgetKind.h"

// The product applies o first and then this matrix, so a parent's matrix goes on the left.
Affine Affine::operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b, a * o.c + c * o.d, b * o.c + d * o.d, a * o.tx + c * o.ty + tx,
            b * o.tx + d * o.ty + ty};
}

bool Affine::IsDegenerate() const { return std::fabs(a * d - b * c) < 1e-12f; }

Affine Affine::Inverse() const {
    const float det = a * d - b * c;
    // A matrix that flattens the plane, as a scale of 0 does, has no inverse and yields all zeros.
    // Callers that must tell the difference ask IsDegenerate first.
    if (std::fabs(det) < 1e-12f) return {0, 0, 0, 0, 0, 0};
    const float inv = 1.0f / det;
    const float ia = d * inv, ib = -b * inv, ic = -c * inv, id = a * inv;
    // The translation is undone after the linear part: scale 2 with offset 10 inverts to scale 0.5
    // with offset -5.
    return {ia, ib, ic, id, -(ia * tx + ic * ty), -(ib * tx + id * ty)};
}

Affine Affine::Rotate(float degreesClockwise) {
    if (degreesClockwise == 0) return {};
    const float r = degreesClockwise * std::numbers::pi_v<float> / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    // y grows downwards, so the usual counter-clockwise matrix turns clockwise on screen.
    return {cs, sn, -sn, cs, 0, 0};
}

void Canvas::Configure(const LayoutProps& p) {
    size = p.Vector("size", size);
    autoLayout = p.Bool("autoLayout", autoLayout);
}

void Canvas::OnCreate() {
    // The callback captures this, so the hook must not outlive the canvas; OnDestroy removes it.
    // autoLayout and visibility are tested on each run and can be switched at any time.
    hook = GetScene().AddHook(Scene::Stage::Animate, [this](float) {
        if (autoLayout && IsShown()) LayoutRebuilder::RebuildAll(*Owner());
    });
}

void Canvas::OnDestroy() {
    if (hook) GetScene().RemoveHook(hook);
    // 0 stands for no hook, so a second call does nothing.
    hook = 0;
}

Canvas* Canvas::Of(const Object& o) {
    for (const Object* at = &o; at; at = at->Parent())
        if (auto* c = at->GetComponent<Canvas>()) return c;
    return nullptr;
}

Object* Canvas::RootOf(const Object& o) {
    const Object* at = &o;
    for (; at; at = at->Parent()) {
        if (at->GetComponent<Canvas>()) return const_cast<Object*>(at);
        // Stops on the topmost object, so without a canvas the result is the top of the tree and
        // not null.
        if (!at->Parent()) break;
    }
    return const_cast<Object*>(at);
}

namespace {
// The end of the chain: a canvas, or the scene root, which stands for one.
const Canvas* RootCanvas(const Object& o, bool& isRoot) {
    const Canvas* c = nullptr;
    for (auto& comp : o.Components())
        if (!comp->IsDestroyed())
            if ((c = AsKind<Canvas>(*comp, KIND_CANVAS))) break;
    isRoot = c || !o.Parent();
    return c;
}

Vec2 RootSize(const Canvas* c) { return c ? c->size : Vec2{Canvas::WIDTH, Canvas::HEIGHT}; }
}  // namespace

namespace RectMath {

// Places o within an already placed parent. A root ignores the parent and its own rect, and has
// its origin at the top left corner instead of the pivot.
Placement ChildPlacement(const Placement& parent, const Object& o) {
    bool root = false;
    const Canvas* c = RootCanvas(o, root);
    if (root) {
        const Vec2 s = RootSize(c);
        return {Affine{}, {0, 0, s.x, s.y}};
    }
    const RectTransform& r = o.rect;
    const Rect& pr = parent.local;
    const Vec2 size{pr.width * (r.anchorMax.x - r.anchorMin.x) + r.sizeDelta.x,
                    pr.height * (r.anchorMax.y - r.anchorMin.y) + r.sizeDelta.y};
    // The pivot picks the reference point between the anchors: anchors 0 and 1 with pivot 0.25
    // give 0.25 of the parent.
    const Vec2 anchor{Lerp(r.anchorMin.x, r.anchorMax.x, r.pivot.x), Lerp(r.anchorMin.y, r.anchorMax.y, r.pivot.y)};
    // pr.x is minus the pivot's share of the parent: in a parent 400 wide with pivot 0.5, anchor 0
    // and position 50 give -200 + 50 = -150.
    const Vec2 at = Vec2{pr.x + anchor.x * pr.width, pr.y + anchor.y * pr.height} + r.anchoredPosition;
    // Scale acts first, then rotation, then the move; as the local origin is the pivot, both turn
    // and scale leave the pivot in place.
    Affine m = Affine::Translate(at);
    if (r.rotation != 0) m = m * Affine::Rotate(r.rotation);
    if (r.localScale != Vec2{1, 1}) m = m * Affine::Scale(r.localScale);
    return {parent.toWorld * m, {-r.pivot.x * size.x, -r.pivot.y * size.y, size.x, size.y}};
}

Placement PlacementOf(const Object& o) {
    // The chain up to the canvas, then placements back down it.
    const Object* chain[64];
    size_t n = 0;
    std::vector<const Object*> deep;
    for (const Object* at = &o; at; at = at->Parent()) {
        // Up to 64 levels need no heap allocation; the chain runs from o up to the root.
        if (n < 64) chain[n++] = at;
        else deep.push_back(at);
        bool root = false;
        RootCanvas(*at, root);
        if (root) break;
    }
    if (!deep.empty()) {  // a very deep tree: no fixed buffer
        std::vector<const Object*> all(chain, chain + n);
        all.insert(all.end(), deep.begin(), deep.end());
        Placement p = ChildPlacement({}, *all.back());
        // The root is already placed, so this starts one below it and ends with o at index 0.
        for (size_t i = all.size() - 1; i-- > 0;) p = ChildPlacement(p, *all[i]);
        return p;
    }
    Placement p = ChildPlacement({}, *chain[n - 1]);  // the root ignores its parent
    for (size_t i = n - 1; i-- > 0;) p = ChildPlacement(p, *chain[i]);
    return p;
}

Vec2 Size(const Object& o) { return PlacementOf(o).local.Size(); }

Vec2 ParentSize(const Object& o) {
    if (!o.Parent()) return RootSize(nullptr);
    return Size(*o.Parent());
}

Rect LocalRect(const Object& o) { return PlacementOf(o).local; }

// The same anchor arithmetic as in ChildPlacement, measured from the parent's pivot; the two must
// change together.
Vec2 PivotInParent(const Object& o) {
    const Object* p = o.Parent();
    if (!p) return {0, 0};
    const Rect pr = LocalRect(*p);
    const RectTransform& r = o.rect;
    const Vec2 anchor{Lerp(r.anchorMin.x, r.anchorMax.x, r.pivot.x), Lerp(r.anchorMin.y, r.anchorMax.y, r.pivot.y)};
    return Vec2{pr.x + anchor.x * pr.width, pr.y + anchor.y * pr.height} + r.anchoredPosition;
}

Affine LocalToParent(const Object& o) {
    bool root = false;
    RootCanvas(o, root);
    if (root) return {};
    Placement parent = PlacementOf(*o.Parent());
    // With the parent's own matrix cleared, the product stops at the parent's space.
    parent.toWorld = {};
    return ChildPlacement(parent, o).toWorld;
}

Affine LocalToWorld(const Object& o) { return PlacementOf(o).toWorld; }

Affine WorldToLocal(const Object& o) { return LocalToWorld(o).Inverse(); }

Vec2 LocalToWorld(const Object& o, Vec2 local) { return LocalToWorld(o).Apply(local); }

Vec2 WorldToLocal(const Object& o, Vec2 world) { return WorldToLocal(o).Apply(world); }

std::array<Vec2, 4> WorldCorners(const Object& o) {
    const Affine m = LocalToWorld(o);
    const Rect r = LocalRect(o);
    return {m.Apply(r.Min()), m.Apply({r.x + r.width, r.y}), m.Apply(r.Max()), m.Apply({r.x, r.y + r.height})};
}

// The upright box around the corners, so a turned object reports more than its size: a 100 square
// at 45 degrees gives about 141.
Rect WorldRect(const Object& o) {
    const Extent e = BoundsOf(WorldCorners(o));
    return {e.min.x, e.min.y, e.max.x - e.min.x, e.max.y - e.min.y};
}

bool ContainsWorldPoint(const Object& o, Vec2 world) {
    const Affine m = LocalToWorld(o);
    // A collapsed object contains nothing. Without this test the zero inverse would send each
    // point to the pivot, which often lies inside the rect.
    if (m.IsDegenerate()) return false;
    return LocalRect(o).Contains(m.Inverse().Apply(world));
}

Vec2 WorldScale(const Object& o) {
    Vec2 s{1, 1};
    for (const Object* at = &o; at; at = at->Parent()) {
        bool root = false;
        RootCanvas(*at, root);
        if (root) break;
        s = s * at->rect.localScale;
    }
    return s;
}

// A plain sum, not wrapped to a full turn: 300 and 100 give 400. The canvas's own rotation is left
// out, as in ChildPlacement.
float WorldRotation(const Object& o) {
    float deg = 0;
    for (const Object* at = &o; at; at = at->Parent()) {
        bool root = false;
        RootCanvas(*at, root);
        if (root) break;
        deg += at->rect.rotation;
    }
    return deg;
}

Vec2 WorldPosition(const Object& o) { return LocalToWorld(o).Apply({0, 0}); }

// Moves the pivot to a world point by adding the difference in parent space, so anchors stay as
// they are. Roots and children of a collapsed parent are left unmoved.
void SetWorldPosition(Object& o, Vec2 world) {
    const Object* p = o.Parent();
    bool root = false;
    RootCanvas(o, root);
    if (root || !p) return;
    const Affine toParent = WorldToLocal(*p);
    if (LocalToWorld(*p).IsDegenerate()) return;
    const Vec2 inParent = toParent.Apply(world);
    o.rect.anchoredPosition += inParent - PivotInParent(o);
}

void SetSize(Object& o, Vec2 size) {
    const Vec2 ps = ParentSize(o);
    const RectTransform& r = o.rect;
    o.rect.sizeDelta = {size.x - ps.x * (r.anchorMax.x - r.anchorMin.x), size.y - ps.y * (r.anchorMax.y - r.anchorMin.y)};
}

// Re-anchors o to the parent's top left corner without moving or resizing it. All three values are
// read before the first write, since changing the anchors alters them.
void SetAnchorsTopLeft(Object& o) {
    if (!o.Parent()) return;
    const Vec2 size = Size(o);
    const Vec2 pivotAt = PivotInParent(o);
    const Rect pr = LocalRect(*o.Parent());
    o.rect.anchorMin = o.rect.anchorMax = {0, 0};
    o.rect.sizeDelta = size;
    // From pivot-relative to corner-relative: -150 in a parent whose left edge is at -200 becomes
    // 50.
    o.rect.anchoredPosition = pivotAt - pr.Min();
}

}  // namespace RectMath
