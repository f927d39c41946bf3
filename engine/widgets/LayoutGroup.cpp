/*
 * Computes how much room objects want and writes positions and sizes into their rects, one axis at
 * a time. A Pass walks the tree from the top: it settles an object's own size, measures its
 * children, lets the group place them, then descends with the new size. Measuring runs the other
 * way, since a nested group first asks for the wants of its own children and combines them in
 * Compute. The x pass has to finish on the whole tree before the y pass starts, because the height
 * of wrapped text and of a flexible grid depends on the width.
 */
#include "engine/widgets/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"
#include "engine/widgets/WidgetKind.h"

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

// The layout-relevant components of an object, found in one scan.
struct Parts {
    // For each kind the first enabled component in component order is kept; later ones of the same
    // kind have no effect on the layout.
    LayoutGroup* group = nullptr;
    ContentSizeFitter* fitter = nullptr;
    LayoutElement* element = nullptr;
    const Canvas* canvas = nullptr;
    const Text* text = nullptr;
    const Image* image = nullptr;

    explicit Parts(const Object& o) {
        for (auto& c : o.Components()) {
            const uint32_t k = WidgetKindOf(*c);
            // A disabled component counts as absent, so switching off a LayoutElement brings back
            // the sizes its content wants.
            if (!k || !c->IsEnabled()) continue;
            Component* p = c.get();
            // The kind bits stand in for a dynamic_cast: each static_cast is valid only while a
            // bit is set on nothing but components of that class.
            if ((k & KIND_TEXT) && !text) text = static_cast<const Text*>(p);
            if ((k & KIND_IMAGE) && !image) image = static_cast<const Image*>(p);
            if ((k & KIND_LAYOUT_GROUP) && !group) group = static_cast<LayoutGroup*>(p);
            if ((k & KIND_SIZE_FITTER) && !fitter) fitter = static_cast<ContentSizeFitter*>(p);
            if ((k & KIND_LAYOUT_ELEMENT) && !element) element = static_cast<LayoutElement*>(p);
            if ((k & KIND_CANVAS) && !canvas) canvas = static_cast<const Canvas*>(p);
        }
    }
};

// Turns an anchor into 0, 0.5 or 1 along an axis, relying on TextAnchor being declared row by row
// with three to a row. MiddleRight is 5: 5 % 3 = 2 gives 1 on x, and 5 / 3 = 1 gives 0.5 on y.
// Reordering the enum breaks this.
float Alignment(TextAnchor a, int axis) {
    const int i = static_cast<int>(a);
    return (axis == 0 ? i % 3 : i / 3) * 0.5f;
}

// An object's size inside a parent of the given size.
Vec2 SizeIn(const Object& o, Vec2 parentSize, const Canvas* canvas) {
    // A canvas has a size of its own and ignores both its parent and its rect.
    if (canvas) return canvas->size;
    const RectTransform& r = o.rect;
    // The anchors take a share of the parent and sizeDelta is added to it: in a parent 400 wide,
    // anchors 0.25 to 0.75 with a sizeDelta of 20 give 220.
    return {parentSize.x * (r.anchorMax.x - r.anchorMin.x) + r.sizeDelta.x, parentSize.y * (r.anchorMax.y - r.anchorMin.y) + r.sizeDelta.y};
}

// The inverse of SizeIn on one axis, leaving the anchors alone. For a size of 250 in a parent 400
// wide with an anchor span of 0.5, sizeDelta becomes 250 - 200 = 50.
void SetAxisSize(Object& o, int axis, float size, Vec2 parentSize) {
    const float span = At(o.rect.anchorMax, axis) - At(o.rect.anchorMin, axis);
    At(o.rect.sizeDelta, axis) = size - At(parentSize, axis) * span;
}

// Place a child on one axis: anchored at the parent's top/left edge, its
// rectangle starting `pos` from that edge of the parent's rectangle.
void SetChildAlongAxis(const LayoutChild& child, int axis, float pos, float size, bool setSize) {
    Object& o = *child.object;
    // Collapsing the anchors below removes any stretch, so the size is written even when the group
    // does not control it; otherwise a stretched child would shrink to its bare sizeDelta.
    const float s = setSize ? size : At(child.size, axis);
    At(o.rect.anchorMin, axis) = 0;
    At(o.rect.anchorMax, axis) = 0;
    At(o.rect.sizeDelta, axis) = s;
    // anchoredPosition locates the pivot, not the edge, hence the shift: pos 10, size 80 and pivot
    // 0.5 give 50.
    At(o.rect.anchoredPosition, axis) = pos + s * At(o.rect.pivot, axis);
}

// One walk over a tree for one axis. The memo keeps the wants of nested groups, which are asked
// for again at each level on the way down; it holds for this axis and this walk only, so a Pass
// must not be reused after the tree changes.
struct Pass {
    int axis;
    std::unordered_map<const Object*, LayoutSizes> memo;

    // Lists the children a group places, each with its wants and its present size. Inactive, dying
    // and ignoring children are left out, so they take up neither a slot nor spacing. The filter
    // has to agree with LayoutRebuilder::IsLayoutChild.
    std::vector<LayoutChild> Children(const Object& o, Vec2 ownSize) {
        std::vector<LayoutChild> kids;
        kids.reserve(o.ChildCount());
        for (auto& c : o.Children()) {
            if (!c->IsActiveSelf() || c->IsDestroying()) continue;
            const Parts parts(*c);
            if (parts.element && parts.element->ignoreLayout) continue;
            const Vec2 size = SizeIn(*c, ownSize, parts.canvas);
            kids.push_back({c.get(), Sizes(*c, size, parts), size});
        }
        return kids;
    }

    // Wants of one object: the largest preferred size among its group, text and image, after which
    // a LayoutElement replaces the values it sets. The size passed in is the object's own, not its
    // parent's.
    LayoutSizes Sizes(const Object& o, Vec2 size, const Parts& parts) {
        // Only groups are remembered, as they are the ones whose measuring descends into a
        // subtree.
        if (parts.group)
            if (auto it = memo.find(&o); it != memo.end()) return it->second;
        LayoutSizes s;
        if (parts.group) s = parts.group->Compute(axis, size, Children(o, size));
        if (parts.text) {
            // A wrap width matters only for heights: wrapping text is measured at the width the x
            // pass gave it, while in other cases 0 is passed.
            const Vec2 want = axis == 0 ? parts.text->PreferredSize(0) : parts.text->PreferredSize(parts.text->Wrap() ? size.x : 0);
            s.preferred = std::max(s.preferred, At(want, axis));
        }
        if (parts.image)
            if (parts.image->CurrentPixels()) {
                const Vec2 n = parts.image->NativeSize();
                float want = At(n, axis);
                // A sliced image can stretch its middle, so it asks only for its two borders on
                // the axis: borders of 12 and 8 want 20, however large the picture is.
                if (parts.image->Sliced()) {
                    const Border b = parts.image->Slices(n).units;
                    want = axis == 0 ? b.left + b.right : b.top + b.bottom;
                }
                s.preferred = std::max(s.preferred, want);
            }
        // The element replaces rather than raises: a preferredWidth of 30 wins over text that
        // wants 90. Negative fields are unset, while 0 is a real value.
        if (const LayoutElement* e = parts.element) {
            const float mn = axis == 0 ? e->minWidth : e->minHeight;
            const float pr = axis == 0 ? e->preferredWidth : e->preferredHeight;
            const float fl = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
            if (mn >= 0) s.min = mn;
            if (pr >= 0) s.preferred = pr;
            if (fl >= 0) s.flexible = fl;
        }
        // Keeps preferred at or above min, which the interpolation in LinearLayoutGroup::Arrange
        // counts on. Content wanting 40 with a minWidth of 60 ends up preferring 60.
        s.preferred = std::max(s.preferred, s.min);
        if (parts.group) memo[&o] = s;
        return s;
    }

    // Settles o on this axis and then its subtree. The parent must already be settled, since
    // parentSize feeds each anchor calculation below.
    void Apply(Object& o, Vec2 parentSize) {
        if (!o.IsActiveSelf() || o.IsDestroying()) return;
        const Parts parts(o);
        Vec2 size = SizeIn(o, parentSize, parts.canvas);
        // A fitter on a canvas is passed over, because SizeIn would go on returning the canvas
        // size whatever sizeDelta said.
        if (parts.fitter && !parts.canvas) {
            const auto fit = axis == 0 ? parts.fitter->horizontalFit : parts.fitter->verticalFit;
            if (fit != ContentSizeFitter::Fit::Unconstrained) {
                // The parent may have measured this group before giving it its present size, so
                // the remembered entry is dropped and the wants are taken afresh.
                memo.erase(&o);
                const LayoutSizes s = Sizes(o, size, parts);
                SetAxisSize(o, axis, fit == ContentSizeFitter::Fit::MinSize ? s.min : s.preferred, parentSize);
                // Read back so that the children are arranged inside the fitted size and not the
                // old one.
                size = SizeIn(o, parentSize, nullptr);
            }
        }
        // The children are measured with the final size, as one with stretched anchors changes
        // along with its parent.
        if (parts.group) parts.group->Arrange(axis, size, Children(o, size));
        // The walk also enters children that ignore the layout and children of objects without a
        // group, so that groups deeper down are still laid out.
        for (size_t i = 0; i < o.ChildCount(); ++i) Apply(*o.Child(i), size);
    }
};
}  // namespace

void LayoutGroup::Configure(const LayoutProps& p) {
    const Sides s = p.SidesValue("padding", {padding.left, padding.right, padding.top, padding.bottom});
    // Padding is filled by position, so this order has to match its declaration: left, right, top,
    // bottom.
    padding = {s.left, s.right, s.top, s.bottom};
    using A = TextAnchor;
    childAlignment = p.Enum("childAlignment", childAlignment,
                            {{"upperLeft", A::UpperLeft}, {"upperCenter", A::UpperCenter}, {"upperRight", A::UpperRight},
                             {"middleLeft", A::MiddleLeft}, {"middleCenter", A::MiddleCenter}, {"middleRight", A::MiddleRight},
                             {"lowerLeft", A::LowerLeft}, {"lowerCenter", A::LowerCenter}, {"lowerRight", A::LowerRight}});
}

void LinearLayoutGroup::Configure(const LayoutProps& p) {
    // The padding and alignment keys are read only through this explicit call to the base.
    LayoutGroup::Configure(p);
    spacing = p.Number("spacing", spacing);
    childControlWidth = p.Bool("childControlWidth", childControlWidth);
    childControlHeight = p.Bool("childControlHeight", childControlHeight);
    childForceExpandWidth = p.Bool("childForceExpandWidth", childForceExpandWidth);
    childForceExpandHeight = p.Bool("childForceExpandHeight", childForceExpandHeight);
    reverseArrangement = p.Bool("reverseArrangement", reverseArrangement);
}

void GridLayoutGroup::Configure(const LayoutProps& p) {
    LayoutGroup::Configure(p);
    cellSize = p.Vector("cellSize", cellSize);
    spacing = p.Vector("spacing", spacing);
    startCorner = p.Enum("startCorner", startCorner,
                         {{"upperLeft", Corner::UpperLeft}, {"upperRight", Corner::UpperRight},
                          {"lowerLeft", Corner::LowerLeft}, {"lowerRight", Corner::LowerRight}});
    startAxis = p.Enum("startAxis", startAxis, {{"horizontal", Axis::Horizontal}, {"vertical", Axis::Vertical}});
    constraint = p.Enum("constraint", constraint,
                        {{"flexible", Constraint::Flexible}, {"fixedColumnCount", Constraint::FixedColumnCount},
                         {"fixedRowCount", Constraint::FixedRowCount}});
    constraintCount = p.Int("constraintCount", constraintCount);
    // The field is public and can also be set from code, so the layout methods raise it to 1 for
    // themselves as well.
    if (constraintCount < 1) p.Fail("constraintCount", "must be 1 or more");
}

void ContentSizeFitter::Configure(const LayoutProps& p) {
    const std::initializer_list<std::pair<const char*, Fit>> fits = {
        {"unconstrained", Fit::Unconstrained}, {"minSize", Fit::MinSize}, {"preferredSize", Fit::PreferredSize}};
    horizontalFit = p.Enum("horizontalFit", horizontalFit, fits);
    verticalFit = p.Enum("verticalFit", verticalFit, fits);
}

void LayoutElement::Configure(const LayoutProps& p) {
    ignoreLayout = p.Bool("ignoreLayout", ignoreLayout);
    minWidth = p.Number("minWidth", minWidth);
    minHeight = p.Number("minHeight", minHeight);
    preferredWidth = p.Number("preferredWidth", preferredWidth);
    preferredHeight = p.Number("preferredHeight", preferredHeight);
    flexibleWidth = p.Number("flexibleWidth", flexibleWidth);
    flexibleHeight = p.Number("flexibleHeight", flexibleHeight);
}

// Along the group's direction the wants add up, with padding and gaps; across it the largest child
// decides. With padding 10 + 10, spacing 5 and children preferring 50 and 70, the result is 145
// along and 90 across. An empty group wants just its padding.
LayoutSizes LinearLayoutGroup::Compute(int axis, Vec2, const std::vector<LayoutChild>& kids) const {
    // True on the axis the children are lined up on: y for a vertical group, x for a horizontal
    // one.
    const bool main = (axis == 1) == vertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    LayoutSizes out{pad, pad, 0};
    for (size_t i = 0; i < kids.size(); ++i) {
        LayoutSizes c = kids[i].sizes;
        if (!control) {
            const float cur = At(kids[i].size, axis);
            // A child whose size the group does not set is rigid: its present size is both its min
            // and its preferred.
            c = {cur, cur, 0};
        }
        // Force-expand gives a weight of at least 1, so a child that asked for 3 keeps its larger
        // share.
        if (expand) c.flexible = std::max(c.flexible, 1.0f);
        if (main) {
            out.min += c.min;
            out.preferred += c.preferred;
            out.flexible += c.flexible;
        } else {
            out.min = std::max(out.min, c.min + pad);
            out.preferred = std::max(out.preferred, c.preferred + pad);
            out.flexible = std::max(out.flexible, c.flexible);
        }
    }
    if (main && kids.size() > 1) {
        out.min += spacing * static_cast<float>(kids.size() - 1);
        out.preferred += spacing * static_cast<float>(kids.size() - 1);
    }
    out.preferred = std::max(out.preferred, out.min);
    return out;
}

// Places the children on one axis. It must derive each child's min, preferred and weight by the
// same rules as Compute, or the group would ask for a different amount of room than it hands out.
void LinearLayoutGroup::Arrange(int axis, Vec2 ownSize, const std::vector<LayoutChild>& kids) const {
    if (kids.empty()) return;
    const bool main = (axis == 1) == vertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float padStart = axis == 0 ? padding.left : padding.top;
    const float padEnd = axis == 0 ? padding.right : padding.bottom;
    const float inner = At(ownSize, axis) - padStart - padEnd;
    const float align = Alignment(childAlignment, axis);

    std::vector<LayoutSizes> c(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        c[i] = kids[i].sizes;
        if (!control) {
            const float cur = At(kids[i].size, axis);
            c[i] = {cur, cur, 0};
        }
        if (expand) c[i].flexible = std::max(c[i].flexible, 1.0f);
    }

    if (!main) {
        for (size_t i = 0; i < kids.size(); ++i) {
            // Across the group each child is on its own: a flexible one may fill the inner size,
            // others stop at preferred, and min wins over both. With an inner size of 200 and a
            // preferred of 80 the child gets 80, or 200 if flexible; with a min of 250 it gets 250
            // and sticks out.
            const float most = c[i].flexible > 0 ? inner : c[i].preferred;
            const float size = control ? std::max(c[i].min, std::min(inner, most)) : At(kids[i].size, axis);
            SetChildAlongAxis(kids[i], axis, padStart + (inner - size) * align, size, control);
        }
        return;
    }

    float totalMin = 0, totalPref = 0, totalFlex = 0;
    for (auto& s : c) {
        totalMin += s.min;
        totalPref += s.preferred;
        totalFlex += s.flexible;
    }
    const float gaps = spacing * static_cast<float>(kids.size() - 1);
    const float available = inner - gaps;
    std::vector<float> slot(kids.size());
    float lerpT = 1, extra = 0;
    if (available < totalPref) {
        // Too little room: the children move from preferred towards min by a common factor. Mins
        // of 20 and 20, preferreds of 100 and 60 and 100 available give (100 - 40) / (160 - 40) =
        // 0.5, so slots of 60 and 40. Below the total min the factor stays 0 and the row
        // overflows. Equal totals would divide by zero, hence the test.
        lerpT = totalPref > totalMin ? std::clamp((available - totalMin) / (totalPref - totalMin), 0.0f, 1.0f) : 0;
    } else {
        extra = available - totalPref;
    }
    float used = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        slot[i] = Lerp(c[i].min, c[i].preferred, lerpT);
        // Spare room is shared by weight on top of preferred: 60 spare with weights 1 and 2 adds
        // 20 and 40.
        if (extra > 0 && totalFlex > 0) slot[i] += extra * c[i].flexible / totalFlex;
        used += slot[i];
    }
    // Something is left to align only when no child was flexible. An overflowing row gives 0 here
    // and so starts at the leading padding whatever the alignment.
    const float leftover = std::max(0.0f, available - used);
    float pos = padStart + leftover * align;
    for (size_t n = 0; n < kids.size(); ++n) {
        // Only the order of placing is reversed; slot and kids share the index i, so each child
        // keeps the slot computed for it.
        const size_t i = reverseArrangement ? kids.size() - 1 - n : n;
        if (control) {
            SetChildAlongAxis(kids[i], axis, pos, slot[i], true);
        } else {
            const float cur = At(kids[i].size, axis);
            // The child keeps its size and is aligned inside its slot: 80 in a slot of 120,
            // centred, starts 20 further on.
            SetChildAlongAxis(kids[i], axis, pos + (slot[i] - cur) * align, cur, false);
        }
        pos += slot[i] + spacing;
    }
}

// Decides the shape of the grid for n children in a group of the given size. First a wish for both
// directions, from the fixed count or from what fits; then the start axis is limited to the number
// of children and the other is derived from it. Both results are at least 1.
void GridLayoutGroup::ColumnsAndRows(int n, Vec2 size, int& columns, int& rows) const {
    const float innerW = size.x - padding.left - padding.right;
    const float innerH = size.y - padding.top - padding.bottom;
    int cx, cy;
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        // Rounds up, with a small allowance against float error: 7 children in 3 columns need 3
        // rows, 6 need 2.
        cy = static_cast<int>(std::ceil(n / static_cast<float>(cx) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = static_cast<int>(std::ceil(n / static_cast<float>(cy) - 0.001f));
    } else {
        // One spacing is added because a row has one gap fewer than it has cells: cells of 100
        // with spacing 10 in 320 give 330 / 110 = 3. A step of zero or less would make the
        // division meaningless, so all children go in one line.
        cx = cellSize.x + spacing.x <= 0 ? n
                                         : std::max(1, static_cast<int>(std::floor((innerW + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        cy = cellSize.y + spacing.y <= 0 ? n
                                         : std::max(1, static_cast<int>(std::floor((innerH + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
    }
    // At least 1, so that the upper bounds of the clamps never drop below the lower bound, which
    // std::clamp requires.
    const int count = std::max(n, 1);
    if (startAxis == Axis::Horizontal) {
        columns = std::clamp(cx, 1, count);
        rows = std::clamp(cy, 1, static_cast<int>(std::ceil(count / static_cast<float>(columns) - 0.001f)));
        // Unless the row count is fixed, there are as many rows as the children need, even past
        // the group's height: 7 children in 3 columns take 3 rows where only 2 fit.
        if (constraint != Constraint::FixedRowCount)
            rows = static_cast<int>(std::ceil(count / static_cast<float>(columns) - 0.001f));
    } else {
        rows = std::clamp(cy, 1, count);
        columns = std::clamp(cx, 1, static_cast<int>(std::ceil(count / static_cast<float>(rows) - 0.001f)));
        if (constraint != Constraint::FixedColumnCount)
            columns = static_cast<int>(std::ceil(count / static_cast<float>(rows) - 0.001f));
    }
}

// Asks for whole cells and never reports a flexible weight. On y, min and preferred are equal.
LayoutSizes GridLayoutGroup::Compute(int axis, Vec2 ownSize, const std::vector<LayoutChild>& kids) const {
    const int n = static_cast<int>(kids.size());
    if (axis == 0) {
        // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children
        // ask for ceil(3.16) = 4 columns.
        int minCols = 1, prefCols = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
        if (constraint == Constraint::FixedColumnCount) {
            minCols = prefCols = std::max(1, constraintCount);
        } else if (constraint == Constraint::FixedRowCount) {
            minCols = prefCols = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
        }
        const float pad = padding.left + padding.right;
        const float mn = pad + (cellSize.x + spacing.x) * minCols - spacing.x;
        const float pr = pad + (cellSize.x + spacing.x) * prefCols - spacing.x;
        return {mn, std::max(mn, pr), 0};
    }
    int rows;
    if (constraint == Constraint::FixedColumnCount) {
        rows = static_cast<int>(std::ceil(n / static_cast<float>(std::max(1, constraintCount)) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        rows = std::max(1, constraintCount);
    } else {
        const float width = ownSize.x - padding.left - padding.right;
        const int fit = std::max(1, static_cast<int>(std::floor((width + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        rows = static_cast<int>(std::ceil(n / static_cast<float>(fit)));
    }
    const float h = padding.top + padding.bottom + (cellSize.y + spacing.y) * rows - spacing.y;
    return {h, h, 0};
}

// Puts each child in its cell and forces it to the cell size; the children's own wants are not
// consulted. The column and row of a child are worked out in both passes, but only the coordinate
// of the current axis is written.
void GridLayoutGroup::Arrange(int axis, Vec2 size, const std::vector<LayoutChild>& kids) const {
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    int columns, rows;
    ColumnsAndRows(n, size, columns, rows);
    const int perMain = startAxis == Axis::Horizontal ? columns : rows;
    const Vec2 required{columns * cellSize.x + (columns - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    const Vec2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    // The whole block of cells is aligned, not each row by itself, so a partly filled last row
    // follows the start corner. A centred block wider than the inner size begins before the
    // padding: 320 in 300 shifts by -10.
    const Vec2 start{padding.left + (inner.x - required.x) * Alignment(childAlignment, 0),
                     padding.top + (inner.y - required.y) * Alignment(childAlignment, 1)};
    for (int i = 0; i < n; ++i) {
        // With 3 columns filled row by row, child 3 gets x = 0, y = 1; a right-hand start corner
        // then mirrors x to 3 - 1 - 0 = 2.
        int x = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int y = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        if (startCorner == Corner::UpperRight || startCorner == Corner::LowerRight) x = columns - 1 - x;
        if (startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight) y = rows - 1 - y;
        const float pos = axis == 0 ? start.x + (cellSize.x + spacing.x) * x : start.y + (cellSize.y + spacing.y) * y;
        SetChildAlongAxis(kids[static_cast<size_t>(i)], axis, pos, At(cellSize, axis), true);
    }
}

namespace LayoutRebuilder {
bool IsLayoutChild(const Object& o) {
    if (!o.IsActiveSelf() || o.IsDestroying()) return false;
    const Parts parts(o);
    return !(parts.element && parts.element->ignoreLayout);
}

// Each axis gets a fresh Pass, so no wants carry over from x to y. A root without a parent is
// measured against the default canvas size.
void ForceRebuildLayoutImmediate(Object& root) {
    const Vec2 parentSize = root.Parent() ? RectMath::Size(*root.Parent()) : Vec2{Canvas::WIDTH, Canvas::HEIGHT};
    for (int axis = 0; axis < 2; ++axis) {
        Pass pass{axis, {}};
        pass.Apply(root, parentSize);
    }
}

void RebuildAll(Object& root) { ForceRebuildLayoutImmediate(root); }

// Measures without placing anything, using the object's present size. A height is therefore only
// as current as the last settled width.
LayoutSizes GetSizes(Object& o, int axis) {
    Pass pass{axis, {}};
    const Parts parts(o);
    return pass.Sizes(o, RectMath::Size(o), parts);
}
}  // namespace LayoutRebuilder
