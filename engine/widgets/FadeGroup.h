#pragma once
// Opacity of a whole subtree: every graphic below is drawn with the product
// of the alphas of the groups above it. A group can also stop its subtree
// catching the pointer (blocksRaycasts) or make its selectables inert
// (interactable) without touching them one by one. Alpha 0 lets the pointer
// pass through as well.
#include "engine/core/Math.h"
#include "engine/scene/Component.h"

class LayoutProps;
class Object;

class FadeGroup : public Component {
public:
    float alpha = 1;             // 0..1; tweens write it directly
    bool blocksRaycasts = true;  // false: nothing in the subtree is hit
    bool interactable = true;    // false: selectables in the subtree do nothing and show disabled

    void SetInteractable(bool on);  // and refreshes the looks of the selectables below
    void Configure(const LayoutProps& p);  // layouts: "alpha" (0..1), "blocksRaycasts", "interactable"

    static float AlphaOf(const Object& o);                // product of the enabled groups at and above o
    static bool AllowsInteraction(const Object& o);       // no enabled group at or above o is non-interactable
    static bool BlocksRaycasts(const Object& o);          // no enabled group at or above o lets the pointer through
};

// Clips drawing and hit-testing of its object's subtree to its rectangle
// (a scroll view's viewport). The renderer clips to RectMath::WorldRect of
// the mask's object (rotation is not honoured for clipping).
class RectMask : public Component {
public:
    static bool Clips(const Object& o, Vec2 world);       // some enabled mask at or above o excludes the point
    void Configure(const LayoutProps&) {}                 // layouts: none; any key given is reported as not known
};
