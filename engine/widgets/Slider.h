#pragma once
// A value in a range, shown by a fill and a handle and set by pressing or
// dragging along it. The fill's rectangle spans the value (its anchors run
// from the start to the value), the handle's anchors sit at the value;
// both are optional children found by path.
#include <string>

#include "engine/core/Signal.h"
#include "engine/widgets/Selectable.h"

class Slider : public Selectable, public DragHandler {
public:
    enum class Direction { LeftToRight, RightToLeft, TopToBottom, BottomToTop };

    Slider() = default;
    Slider(const Slider&) = default;

    Direction direction = Direction::LeftToRight;
    std::string fillPath = "Fill Area/Fill";          // child whose anchors follow the value
    std::string handlePath = "Handle Slide Area/Handle";
    std::string trackPath = "Handle Slide Area";      // the rectangle a press maps onto; this object when absent

    Signal<void(float), Slider> onValueChanged;       // after every change of value

    float MinValue() const { return minValue; }
    float MaxValue() const { return maxValue; }
    void SetRange(float min, float max);              // value is clamped into it (notifies when it moves)
    bool WholeNumbers() const { return wholeNumbers; }
    void SetWholeNumbers(bool on);
    float Value() const { return value; }
    void SetValue(float v);                           // clamped (and rounded for whole numbers); notifies when it changes
    void SetValueWithoutNotify(float v);
    float NormalizedValue() const;                    // 0..1 along the range
    void SetNormalizedValue(float t);

    // Layouts: the selectable's keys, then "direction", "fill", "handle", "track", "min", "max",
    // "wholeNumbers", "value" (default min).
    void Configure(const LayoutProps& p);

    void OnShow() override;
    void OnPointerDown(const PointerData& e) override;
    void OnBeginDrag(const PointerData& e) override;
    void OnDrag(const PointerData& e) override;
    void OnEndDrag(const PointerData& e) override;

private:
    void Set(float v, bool notify);
    void UpdateVisuals();
    void SetFromPointer(Vec2 canvasPoint);
    float minValue = 0;
    float maxValue = 1;
    bool wholeNumbers = false;
    float value = 0;
};
