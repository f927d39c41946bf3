/*
 * Turns pointer positions and numbers into a clamped value and shows it by moving anchors.
 * Setters, range changes and drags meet in Set, which limits the value, stores it, redraws, then
 * notifies. SetFromPointer undoes the mapping that UpdateVisuals draws, so both must treat
 * direction alike.
 */
#include "engine/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"

void Slider::Configure(const LayoutProps& p) {
    Selectable::Configure(p);
    direction = p.Enum("direction", direction,
                       {{"leftToRight", Direction::LeftToRight},
                        {"rightToLeft", Direction::RightToLeft},
                        {"topToBottom", Direction::TopToBottom},
                        {"bottomToTop", Direction::BottomToTop}});
    fillPath = p.String("fill", fillPath);
    handlePath = p.String("handle", handlePath);
    trackPath = p.String("track", trackPath);
    // Range and rounding come before the value, so the value is limited by the new settings, and a
    // layout with min 5 and no value starts at 5.
    SetRange(p.Number("min", minValue), p.Number("max", maxValue));
    SetWholeNumbers(p.Bool("wholeNumbers", wholeNumbers));
    SetValueWithoutNotify(p.Number("value", minValue));
}

void Slider::SetRange(float mn, float mx) {
    minValue = mn;
    maxValue = mx;
    Set(value, true);
}

void Slider::SetWholeNumbers(bool on) {
    wholeNumbers = on;
    Set(value, true);
}

void Slider::SetValue(float v) { Set(v, true); }

void Slider::SetValueWithoutNotify(float v) { Set(v, false); }

float Slider::NormalizedValue() const {
    // Equal ends would divide by zero. A reversed range works: from 10 to 0, value 7 gives -3 /
    // -10 = 0.3.
    if (maxValue == minValue) return 0;
    return std::clamp((value - minValue) / (maxValue - minValue), 0.0f, 1.0f);
}

void Slider::SetNormalizedValue(float t) { SetValue(Lerp(minValue, maxValue, std::clamp(t, 0.0f, 1.0f))); }

void Slider::Set(float v, bool notify) {
    const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
    // NaN would pass through the clamp and then differ from the stored value on each call.
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    if (wholeNumbers) v = std::round(v);
    const bool changed = v != value;
    value = v;
    // Redrawn even when the value stays, as the range may have moved: 5 lies at 0.5 of 0..10 but
    // at 0.25 of 0..20. Without an owner there is nothing to draw on yet; OnShow catches up.
    if (Owner()) UpdateVisuals();
    // Comes last, so a listener sees the new value and anchors.
    if (changed && notify) onValueChanged.Invoke(value);
}

void Slider::UpdateVisuals() {
    const float t = NormalizedValue();
    const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    // Anchor fractions run top-left to bottom-right; the value grows from its start edge.
    float startFrac, endFrac, at;
    if (direction == Direction::LeftToRight || direction == Direction::TopToBottom) {
        startFrac = 0, endFrac = t, at = t;
    } else {  // RightToLeft, BottomToTop: the value grows from the far edge
        // With t = 0.25 the fill spans 0.75 to 1 and the handle sits at 0.75.
        startFrac = 1 - t, endFrac = 1, at = 1 - t;
    }
    if (Object* fill = Owner()->Find(fillPath)) {
        if (horizontal) {
            fill->rect.anchorMin.x = startFrac;
            fill->rect.anchorMax.x = endFrac;
        } else {
            fill->rect.anchorMin.y = startFrac;
            fill->rect.anchorMax.y = endFrac;
        }
    }
    if (Object* handle = Owner()->Find(handlePath)) {
        if (horizontal) {
            handle->rect.anchorMin.x = handle->rect.anchorMax.x = at;
        } else {
            handle->rect.anchorMin.y = handle->rect.anchorMax.y = at;
        }
    }
}

void Slider::SetFromPointer(Vec2 canvasPoint) {
    Object* track = Owner()->Find(trackPath);
    if (!track) track = Owner();
    const Affine m = RectMath::LocalToWorld(*track);
    // A track scaled to nothing has no inverse to map the point with.
    if (m.IsDegenerate()) return;
    const Vec2 local = m.Inverse().Apply(canvasPoint);
    const Rect r = RectMath::LocalRect(*track);
    const bool horizontal = direction == Direction::LeftToRight || direction == Direction::RightToLeft;
    const float len = horizontal ? r.width : r.height;
    if (len <= 0) return;
    // A local x of 50 in a track that starts at -100 and is 200 long gives 0.75; a reversed
    // direction turns that into 0.25.
    float t = horizontal ? (local.x - r.x) / len : (local.y - r.y) / len;
    t = std::clamp(t, 0.0f, 1.0f);
    if (direction == Direction::RightToLeft || direction == Direction::BottomToTop) t = 1 - t;
    SetNormalizedValue(t);
}

void Slider::OnShow() {
    Selectable::OnShow();
    UpdateVisuals();
}

void Slider::OnPointerDown(const PointerData& e) {
    Selectable::OnPointerDown(e);
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnBeginDrag(const PointerData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

void Slider::OnDrag(const PointerData& e) {
    if (IsInteractable()) SetFromPointer(e.position);
}

// The press and drag events have already set the value, so the release has nothing to apply.
void Slider::OnEndDrag(const PointerData&) {}
