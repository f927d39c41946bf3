#pragma once
// Automatic arrangement of children. A layout group places (and, when told
// to, sizes) its active children; a ContentSizeFitter sizes its own object
// to what its contents want; a LayoutElement overrides what a child wants.
// Positions and sizes a layout sets are driven: the Canvas recomputes them
// every frame before drawing, so cloned rows, changed texts and hidden
// children settle by themselves. Game code that must read positions in the
// same frame calls LayoutRebuilder::ForceRebuildLayoutImmediate(obj) first.
//
// Sizes of a child, per axis: min, preferred and flexible (a weight for
// space left over). They come from a LayoutElement where it sets them, else
// from a nested group, else the larger of a Text's and an Image's wanted
// size, else (when the parent does not control the size) the child's rect.
// Widths are settled for the whole tree before heights, so wrapped text
// gets its height from the width it was given.
#include "engine/scene/Component.h"
#include <vector>

#include "engine/core/Math.h"

class LayoutProps;
class Object;

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

struct Padding {
    float left = 0, right = 0, top = 0, bottom = 0;
    bool operator==(const Padding&) const = default;
};

struct LayoutSizes {
    float min = 0, preferred = 0, flexible = 0;
};

struct LayoutChild {
    Object* object = nullptr;
    LayoutSizes sizes;            // what it wants on the axis being laid out
    Vec2 size;                    // its size now
};

class LayoutGroup : public Component {
public:
    Padding padding;
    TextAnchor childAlignment = TextAnchor::UpperLeft;

    // What the group wants on an axis (0 = x, 1 = y), and placing the
    // children on it; ownSize is the group's rectangle now.
    virtual LayoutSizes Compute(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const = 0;
    virtual void Arrange(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const = 0;

    // Layouts: "padding" (a number or {"left", "right", "top", "bottom"}), "childAlignment"
    // ("upperLeft" ... "lowerRight"); read first by every group.
    void Configure(const LayoutProps& p);

protected:
    LayoutGroup() = default;
    LayoutGroup(const LayoutGroup&) = default;
};

// One row (horizontal) or column (vertical) of children.
class LinearLayoutGroup : public LayoutGroup {
public:
    float spacing = 0;
    bool childControlWidth = true;        // the group sets children's widths
    bool childControlHeight = true;
    bool childForceExpandWidth = true;    // children share the space left over (across: fill the group)
    bool childForceExpandHeight = true;
    bool reverseArrangement = false;      // last child first

    LayoutSizes Compute(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const override;
    void Arrange(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const override;

    // Layouts: the group's keys, then "spacing", "childControlWidth", "childControlHeight",
    // "childForceExpandWidth", "childForceExpandHeight", "reverseArrangement".
    void Configure(const LayoutProps& p);

protected:
    explicit LinearLayoutGroup(bool vertical) : vertical(vertical) {}
    LinearLayoutGroup(const LinearLayoutGroup&) = default;

private:
    bool vertical;
};

class VerticalLayoutGroup : public LinearLayoutGroup {
public:
    VerticalLayoutGroup() : LinearLayoutGroup(true) {}
    VerticalLayoutGroup(const VerticalLayoutGroup&) = default;
};

class HorizontalLayoutGroup : public LinearLayoutGroup {
public:
    HorizontalLayoutGroup() : LinearLayoutGroup(false) {}
    HorizontalLayoutGroup(const HorizontalLayoutGroup&) = default;
};

// Equal cells filled row by row (or column by column) from a corner.
class GridLayoutGroup : public LayoutGroup {
public:
    enum class Corner { UpperLeft, UpperRight, LowerLeft, LowerRight };
    enum class Axis { Horizontal, Vertical };      // fill rows first, or columns first
    enum class Constraint { Flexible, FixedColumnCount, FixedRowCount };

    Vec2 cellSize{100, 100};
    Vec2 spacing{0, 0};
    Corner startCorner = Corner::UpperLeft;
    Axis startAxis = Axis::Horizontal;
    Constraint constraint = Constraint::Flexible;  // Flexible: as many columns as fit the width
    int constraintCount = 2;

    LayoutSizes Compute(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const override;
    void Arrange(int axis, Vec2 ownSize, const std::vector<LayoutChild>& children) const override;
    void ColumnsAndRows(int count, Vec2 ownSize, int& columns, int& rows) const;

    // Layouts: the group's keys, then "cellSize", "spacing", "startCorner", "startAxis", "constraint",
    // "constraintCount" (1 or more).
    void Configure(const LayoutProps& p);
};

class ContentSizeFitter : public Component {
public:
    enum class Fit { Unconstrained, MinSize, PreferredSize };
    Fit horizontalFit = Fit::Unconstrained;
    Fit verticalFit = Fit::Unconstrained;

    void Configure(const LayoutProps& p);  // layouts: "horizontalFit", "verticalFit" ("unconstrained", "minSize", "preferredSize")
};

class LayoutElement : public Component {
public:
    bool ignoreLayout = false;     // the parent group leaves this child alone and skips it
    float minWidth = -1, minHeight = -1;              // < 0: not set
    float preferredWidth = -1, preferredHeight = -1;
    float flexibleWidth = -1, flexibleHeight = -1;

    // Layouts: "ignoreLayout", "minWidth", "minHeight", "preferredWidth", "preferredHeight",
    // "flexibleWidth", "flexibleHeight".
    void Configure(const LayoutProps& p);
};

namespace LayoutRebuilder {
void ForceRebuildLayoutImmediate(Object& root);   // lay out root's subtree now (root's own group and fitter included)
void RebuildAll(Object& root);                    // every layout under root; what the Canvas runs each frame
LayoutSizes GetSizes(Object& o, int axis);         // what o wants on an axis (0 = x, 1 = y), as its parent sees it
bool IsLayoutChild(const Object& o);              // active, not ignoring layout: a group places it
}  // namespace LayoutRebuilder
