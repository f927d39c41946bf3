/*
 * Scales the owner down evenly each frame so that its unscaled height fits its parent less the top
 * and bottom margins, and never enlarges it.
 */
#include "engine/widgets/ShrinkToFit.h"

#include <algorithm>

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"

void ShrinkToFit::Configure(const LayoutProps& p) {
    top = p.Number("top", top);
    bottom = p.Number("bottom", bottom);
}

float ShrinkToFit::Scale() const {
    const Object* parent = Owner()->Parent();
    if (!parent) return 1;
    const float room = RectMath::LocalRect(*parent).height - top - bottom;
    const float height = RectMath::LocalRect(*Owner()).height;
    if (height <= 0 || room >= height) return 1;
    // Room of 1400 for a height of 2000 gives 0.7; margins larger than the parent give 0.
    return std::max(0.0f, room / height);
}

void ShrinkToFit::OnShow() { OnFrame(0); }

void ShrinkToFit::OnFrame(float) {
    const float s = Scale();
    Owner()->rect.localScale = {s, s};
}
