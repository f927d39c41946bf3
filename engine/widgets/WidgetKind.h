#pragma once
// Which widget roles a component plays, without a dynamic_cast per test: the
// answer is worked out once per concrete type and remembered (main thread).
// Layout, hit-testing and drawing ask this for every component of every
// object each frame, where casts through the class hierarchy cost more than
// the work itself.
//
//     if (WidgetKindOf(*c) & KIND_GRAPHIC) { auto* g = static_cast<const Graphic*>(c.get()); ... }
#include <cstdint>

class Component;

enum WidgetKindBits : uint32_t {
    KIND_GRAPHIC = 1u << 0,
    KIND_IMAGE = 1u << 1,
    KIND_TEXT = 1u << 2,
    KIND_LAYOUT_GROUP = 1u << 3,
    KIND_SIZE_FITTER = 1u << 4,
    KIND_LAYOUT_ELEMENT = 1u << 5,
    KIND_CANVAS = 1u << 6,
    KIND_FADE_GROUP = 1u << 7,
    KIND_RECT_MASK = 1u << 8,
    KIND_SELECTABLE = 1u << 9,
};

uint32_t WidgetKindOf(const Component& c);  // 0 for components that are none of these

// The component as T when its kind says so (T one of the classes above; they
// derive from Component without virtual inheritance, so static_cast is exact).
template <class T>
const T* AsKind(const Component& c, uint32_t bit) {
    return (WidgetKindOf(c) & bit) ? static_cast<const T*>(&c) : nullptr;
}
template <class T>
T* AsKind(Component& c, uint32_t bit) {
    return (WidgetKindOf(c) & bit) ? static_cast<T*>(&c) : nullptr;
}
