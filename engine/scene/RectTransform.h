#pragma once
// Where an object sits, as plain data. Anchors are fractions of the parent's
// rectangle with y growing downwards (0,0 is the parent's top-left corner).
// The widget layer computes world rectangles from this; the scene only
// stores and clones it.
#include "engine/core/Math.h"

struct RectTransform {
    Vec2 anchorMin{0.5f, 0.5f};     // fraction of the parent rect, 0,0 = top-left
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};         // fraction of this rect that sits at the anchored position
    Vec2 anchoredPosition{0, 0};    // offset of the pivot from the anchor point, in parent units
    Vec2 sizeDelta{100, 100};       // size, minus the anchors' span
    Vec2 localScale{1, 1};
    float rotation = 0;             // degrees, clockwise
};
