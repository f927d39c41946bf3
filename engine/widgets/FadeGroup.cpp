/*
 * Answers questions about fading, interaction, pointer blocking and clipping by walking from an
 * object up through its parents. Nothing is cached, so each answer follows the current fields and
 * hierarchy, and disabled groups and masks are skipped. Selectables are told instead of asking:
 * SetInteractable has those below refresh their looks.
 */
#include "engine/widgets/FadeGroup.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/widgets/RectMath.h"
#include "engine/widgets/Selectable.h"
#include "engine/widgets/WidgetKind.h"

void FadeGroup::Configure(const LayoutProps& p) {
    alpha = p.Number("alpha", alpha);
    if (alpha < 0 || alpha > 1) p.Fail("alpha", "must lie between 0 and 1");
    blocksRaycasts = p.Bool("blocksRaycasts", blocksRaycasts);
    interactable = p.Bool("interactable", interactable);
}

void FadeGroup::SetInteractable(bool on) {
    // Returns early when nothing changes, since the refresh below searches the subtree.
    if (interactable == on) return;
    interactable = on;
    if (Owner())
        for (Selectable* s : Owner()->GetComponentsInChildren<Selectable>()) s->UpdateLook();
}

float FadeGroup::AlphaOf(const Object& o) {
    // A group at 0.5 inside one at 0.4 gives 0.2; without groups the result stays 1.
    float a = 1;
    for (const Object* at = &o; at; at = at->Parent())
        for (auto& c : at->Components())
            if (auto* g = AsKind<FadeGroup>(*c, KIND_FADE_GROUP); g && g->IsEnabled()) a *= g->alpha;
    return a;
}

bool FadeGroup::AllowsInteraction(const Object& o) {
    for (const Object* at = &o; at; at = at->Parent())
        for (auto& c : at->Components())
            if (auto* g = AsKind<FadeGroup>(*c, KIND_FADE_GROUP); g && g->IsEnabled() && !g->interactable) return false;
    return true;
}

bool FadeGroup::BlocksRaycasts(const Object& o) {
    for (const Object* at = &o; at; at = at->Parent())
        for (auto& c : at->Components())
            if (auto* g = AsKind<FadeGroup>(*c, KIND_FADE_GROUP); g && g->IsEnabled() && !g->blocksRaycasts) return false;
    return true;
}

// A point must lie inside each enabled mask on the way up, or it is clipped.
bool RectMask::Clips(const Object& o, Vec2 world) {
    for (const Object* at = &o; at; at = at->Parent())
        for (auto& c : at->Components())
            if (auto* m = AsKind<RectMask>(*c, KIND_RECT_MASK); m && m->IsEnabled())
                if (!RectMath::ContainsWorldPoint(*at, world)) return true;
    return false;
}
