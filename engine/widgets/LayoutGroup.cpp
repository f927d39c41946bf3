#include "engine/widgets/LayoutGroup.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/scene/Object.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Text.h"

namespace {
float& At(Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }
float At(const Vec2& v, int axis) { return axis == 0 ? v.x : v.y; }

template <class T>
T* Enabled(const Object& o) {
    for (auto& c : o.Components())
        if (c->IsEnabled())
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
}

std::vector<Object*> LayoutChildren(const Object& o) {
    std::vector<Object*> out;
    for (auto& c : o.Children())
        if (LayoutRebuilder::IsLayoutChild(*c)) out.push_back(c.get());
    return out;
}

float Alignment(TextAnchor a, int axis) {
    const int i = static_cast<int>(a);
    return (axis == 0 ? i % 3 : i / 3) * 0.5f;
}

void SetAxisSize(Object& o, int axis, float size) {
    const Vec2 ps = RectMath::ParentSize(o);
    const float span = At(o.rect.anchorMax, axis) - At(o.rect.anchorMin, axis);
    At(o.rect.sizeDelta, axis) = size - At(ps, axis) * span;
}

// Place a child on one axis: anchored at the parent's top/left edge, its
// rectangle starting `pos` from that edge of the parent's rectangle.
void SetChildAlongAxis(Object& child, int axis, float pos, float size, bool setSize) {
    const float current = At(RectMath::Size(child), axis);
    At(child.rect.anchorMin, axis) = 0;
    At(child.rect.anchorMax, axis) = 0;
    At(child.rect.sizeDelta, axis) = setSize ? size : current;
    const float s = setSize ? size : current;
    At(child.rect.anchoredPosition, axis) = pos + s * At(child.rect.pivot, axis);
}

struct Pass {
    int axis;
    std::unordered_map<const Object*, LayoutSizes> memo;

    LayoutSizes Sizes(Object& o) {
        if (auto it = memo.find(&o); it != memo.end()) return it->second;
        LayoutSizes s;
        if (auto* g = Enabled<LayoutGroup>(o)) {
            const auto kids = LayoutChildren(o);
            std::vector<LayoutSizes> sizes;
            sizes.reserve(kids.size());
            for (Object* k : kids) sizes.push_back(Sizes(*k));
            s = g->Compute(axis, kids, sizes);
        }
        for (auto& c : o.Components()) {
            if (!c->IsEnabled()) continue;
            if (auto* t = dynamic_cast<Text*>(c.get())) {
                const float width = RectMath::Size(o).x;
                const Vec2 want = axis == 0 ? t->PreferredSize(0) : t->PreferredSize(t->Wrap() ? width : 0);
                s.preferred = std::max(s.preferred, At(want, axis));
            } else if (auto* img = dynamic_cast<Image*>(c.get())) {
                if (img->CurrentPixels()) {
                    float want = At(img->NativeSize(), axis);
                    if (const Border b = img->SliceBorder(); !b.IsZero()) {
                        const Vec2 n = img->NativeSize();
                        const Pixels* p = img->CurrentPixels();
                        const float unit = p->width > 0 ? n.x / static_cast<float>(p->width) : 1;
                        want = (axis == 0 ? b.left + b.right : b.top + b.bottom) * unit;
                    }
                    s.preferred = std::max(s.preferred, want);
                }
            }
        }
        if (auto* e = Enabled<LayoutElement>(o)) {
            const float mn = axis == 0 ? e->minWidth : e->minHeight;
            const float pr = axis == 0 ? e->preferredWidth : e->preferredHeight;
            const float fl = axis == 0 ? e->flexibleWidth : e->flexibleHeight;
            if (mn >= 0) s.min = mn;
            if (pr >= 0) s.preferred = pr;
            if (fl >= 0) s.flexible = fl;
        }
        s.preferred = std::max(s.preferred, s.min);
        memo[&o] = s;
        return s;
    }

    void Apply(Object& o) {
        if (!o.IsActiveSelf() || o.IsDestroying()) return;
        if (auto* f = Enabled<ContentSizeFitter>(o)) {
            const auto fit = axis == 0 ? f->horizontalFit : f->verticalFit;
            if (fit != ContentSizeFitter::Fit::Unconstrained) {
                memo.erase(&o);
                const LayoutSizes s = Sizes(o);
                SetAxisSize(o, axis, fit == ContentSizeFitter::Fit::MinSize ? s.min : s.preferred);
            }
        }
        if (auto* g = Enabled<LayoutGroup>(o)) {
            const auto kids = LayoutChildren(o);
            std::vector<LayoutSizes> sizes;
            sizes.reserve(kids.size());
            for (Object* k : kids) sizes.push_back(Sizes(*k));
            g->Arrange(axis, kids, sizes);
        }
        for (size_t i = 0; i < o.ChildCount(); ++i) Apply(*o.Child(i));
    }
};
}  // namespace

LayoutSizes LinearLayoutGroup::Compute(int axis, const std::vector<Object*>& kids, const std::vector<LayoutSizes>& sizes) const {
    const bool main = (axis == 1) == vertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float pad = axis == 0 ? padding.left + padding.right : padding.top + padding.bottom;
    LayoutSizes out{pad, pad, 0};
    for (size_t i = 0; i < kids.size(); ++i) {
        LayoutSizes c = sizes[i];
        if (!control) {
            const float cur = At(RectMath::Size(*kids[i]), axis);
            c = {cur, cur, 0};
        }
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

void LinearLayoutGroup::Arrange(int axis, const std::vector<Object*>& kids, const std::vector<LayoutSizes>& sizes) const {
    if (kids.empty()) return;
    const bool main = (axis == 1) == vertical;
    const bool control = axis == 0 ? childControlWidth : childControlHeight;
    const bool expand = axis == 0 ? childForceExpandWidth : childForceExpandHeight;
    const float padStart = axis == 0 ? padding.left : padding.top;
    const float padEnd = axis == 0 ? padding.right : padding.bottom;
    const float inner = At(RectMath::Size(*Owner()), axis) - padStart - padEnd;
    const float align = Alignment(childAlignment, axis);

    std::vector<LayoutSizes> c(kids.size());
    for (size_t i = 0; i < kids.size(); ++i) {
        c[i] = sizes[i];
        if (!control) {
            const float cur = At(RectMath::Size(*kids[i]), axis);
            c[i] = {cur, cur, 0};
        }
        if (expand) c[i].flexible = std::max(c[i].flexible, 1.0f);
    }

    if (!main) {
        for (size_t i = 0; i < kids.size(); ++i) {
            const float most = c[i].flexible > 0 ? inner : c[i].preferred;
            const float size = control ? std::max(c[i].min, std::min(inner, most)) : At(RectMath::Size(*kids[i]), axis);
            SetChildAlongAxis(*kids[i], axis, padStart + (inner - size) * align, size, control);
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
        lerpT = totalPref > totalMin ? std::clamp((available - totalMin) / (totalPref - totalMin), 0.0f, 1.0f) : 0;
    } else {
        extra = available - totalPref;
    }
    float used = 0;
    for (size_t i = 0; i < kids.size(); ++i) {
        slot[i] = Lerp(c[i].min, c[i].preferred, lerpT);
        if (extra > 0 && totalFlex > 0) slot[i] += extra * c[i].flexible / totalFlex;
        used += slot[i];
    }
    const float leftover = std::max(0.0f, available - used);
    float pos = padStart + leftover * align;
    for (size_t n = 0; n < kids.size(); ++n) {
        const size_t i = reverseArrangement ? kids.size() - 1 - n : n;
        if (control) {
            SetChildAlongAxis(*kids[i], axis, pos, slot[i], true);
        } else {
            const float cur = At(RectMath::Size(*kids[i]), axis);
            SetChildAlongAxis(*kids[i], axis, pos + (slot[i] - cur) * align, cur, false);
        }
        pos += slot[i] + spacing;
    }
}

void GridLayoutGroup::ColumnsAndRows(int n, int& columns, int& rows) const {
    const Vec2 size = RectMath::Size(*Owner());
    const float innerW = size.x - padding.left - padding.right;
    const float innerH = size.y - padding.top - padding.bottom;
    int cx, cy;
    if (constraint == Constraint::FixedColumnCount) {
        cx = std::max(1, constraintCount);
        cy = static_cast<int>(std::ceil(n / static_cast<float>(cx) - 0.001f));
    } else if (constraint == Constraint::FixedRowCount) {
        cy = std::max(1, constraintCount);
        cx = static_cast<int>(std::ceil(n / static_cast<float>(cy) - 0.001f));
    } else {
        cx = cellSize.x + spacing.x <= 0 ? n
                                         : std::max(1, static_cast<int>(std::floor((innerW + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        cy = cellSize.y + spacing.y <= 0 ? n
                                         : std::max(1, static_cast<int>(std::floor((innerH + spacing.y + 0.001f) / (cellSize.y + spacing.y))));
    }
    const int count = std::max(n, 1);
    if (startAxis == Axis::Horizontal) {
        columns = std::clamp(cx, 1, count);
        rows = std::clamp(cy, 1, static_cast<int>(std::ceil(count / static_cast<float>(columns) - 0.001f)));
        if (constraint != Constraint::FixedRowCount)
            rows = static_cast<int>(std::ceil(count / static_cast<float>(columns) - 0.001f));
    } else {
        rows = std::clamp(cy, 1, count);
        columns = std::clamp(cx, 1, static_cast<int>(std::ceil(count / static_cast<float>(rows) - 0.001f)));
        if (constraint != Constraint::FixedColumnCount)
            columns = static_cast<int>(std::ceil(count / static_cast<float>(rows) - 0.001f));
    }
}

LayoutSizes GridLayoutGroup::Compute(int axis, const std::vector<Object*>& kids, const std::vector<LayoutSizes>&) const {
    const int n = static_cast<int>(kids.size());
    if (axis == 0) {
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
        const float width = RectMath::Size(*Owner()).x - padding.left - padding.right;
        const int fit = std::max(1, static_cast<int>(std::floor((width + spacing.x + 0.001f) / (cellSize.x + spacing.x))));
        rows = static_cast<int>(std::ceil(n / static_cast<float>(fit)));
    }
    const float h = padding.top + padding.bottom + (cellSize.y + spacing.y) * rows - spacing.y;
    return {h, h, 0};
}

void GridLayoutGroup::Arrange(int axis, const std::vector<Object*>& kids, const std::vector<LayoutSizes>&) const {
    const int n = static_cast<int>(kids.size());
    if (n == 0) return;
    int columns, rows;
    ColumnsAndRows(n, columns, rows);
    const int perMain = startAxis == Axis::Horizontal ? columns : rows;
    const Vec2 size = RectMath::Size(*Owner());
    const Vec2 required{columns * cellSize.x + (columns - 1) * spacing.x, rows * cellSize.y + (rows - 1) * spacing.y};
    const Vec2 inner{size.x - padding.left - padding.right, size.y - padding.top - padding.bottom};
    const Vec2 start{padding.left + (inner.x - required.x) * Alignment(childAlignment, 0),
                     padding.top + (inner.y - required.y) * Alignment(childAlignment, 1)};
    for (int i = 0; i < n; ++i) {
        int x = startAxis == Axis::Horizontal ? i % perMain : i / perMain;
        int y = startAxis == Axis::Horizontal ? i / perMain : i % perMain;
        if (startCorner == Corner::UpperRight || startCorner == Corner::LowerRight) x = columns - 1 - x;
        if (startCorner == Corner::LowerLeft || startCorner == Corner::LowerRight) y = rows - 1 - y;
        const float pos = axis == 0 ? start.x + (cellSize.x + spacing.x) * x : start.y + (cellSize.y + spacing.y) * y;
        SetChildAlongAxis(*kids[static_cast<size_t>(i)], axis, pos, At(cellSize, axis), true);
    }
}

namespace LayoutRebuilder {
bool IsLayoutChild(const Object& o) {
    if (!o.IsActiveSelf() || o.IsDestroying()) return false;
    auto* e = Enabled<LayoutElement>(o);
    return !(e && e->ignoreLayout);
}

void ForceRebuildLayoutImmediate(Object& root) {
    for (int axis = 0; axis < 2; ++axis) {
        Pass pass{axis, {}};
        pass.Apply(root);
    }
}

void RebuildAll(Object& root) { ForceRebuildLayoutImmediate(root); }

LayoutSizes GetSizes(Object& o, int axis) {
    Pass pass{axis, {}};
    return pass.Sizes(o);
}
}  // namespace LayoutRebuilder
