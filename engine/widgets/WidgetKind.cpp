/*
 * Tests a component against the widget classes the first time its concrete type is met and keeps
 * the resulting role bits in a list, which later calls search by type.
 */
#include "engine/widgets/WidgetKind.h"

#include <typeinfo>
#include <utility>
#include <vector>

#include "engine/widgets/FadeGroup.h"
#include "engine/widgets/Image.h"
#include "engine/widgets/LayoutGroup.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/Text.h"

namespace {
uint32_t Classify(const Component& c) {
    // Bits add up because a cast to a base class succeeds too: a Text is also a Graphic and gets 1
    // | 4 = 5.
    uint32_t k = 0;
    if (dynamic_cast<const Graphic*>(&c)) k |= KIND_GRAPHIC;
    if (dynamic_cast<const Image*>(&c)) k |= KIND_IMAGE;
    if (dynamic_cast<const Text*>(&c)) k |= KIND_TEXT;
    if (dynamic_cast<const LayoutGroup*>(&c)) k |= KIND_LAYOUT_GROUP;
    if (dynamic_cast<const ContentSizeFitter*>(&c)) k |= KIND_SIZE_FITTER;
    if (dynamic_cast<const LayoutElement*>(&c)) k |= KIND_LAYOUT_ELEMENT;
    if (dynamic_cast<const Canvas*>(&c)) k |= KIND_CANVAS;
    if (dynamic_cast<const FadeGroup*>(&c)) k |= KIND_FADE_GROUP;
    if (dynamic_cast<const RectMask*>(&c)) k |= KIND_RECT_MASK;
    if (dynamic_cast<const Selectable*>(&c)) k |= KIND_SELECTABLE;
    return k;
}
}  // namespace

uint32_t WidgetKindOf(const Component& c) {
    // A handful of concrete types: a short list beats hashing type names.
    static std::vector<std::pair<const std::type_info*, uint32_t>> known;
    // Through a reference, typeid gives the object's concrete type, not Component.
    const std::type_info* t = &typeid(c);
    for (auto& [type, kind] : known)
        if (type == t) return kind;
    const uint32_t kind = Classify(c);
    // A result of 0 is kept as well, so components without a role are not tested again.
    known.emplace_back(t, kind);
    return kind;
}
