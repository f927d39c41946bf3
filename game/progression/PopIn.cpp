/*
 * Animates a panel's scale and a backdrop's opacity on each show, and puts both at their resting
 * values on hide. OnCreate has to run before the first show, because the opacity it reads is where
 * each fade ends.
 */
#include "game/progression/PopIn.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/tween/TweenTargets.h"

void PopIn::Configure(const LayoutProps& p) {
    target = p.String("target", target);
    dim = p.String("dim", dim);
    seconds = p.Number("seconds", seconds);
    fromScale = p.Number("fromScale", fromScale);
    if (seconds < 0) p.Fail("seconds", "must not be negative");
}

void PopIn::OnCreate() {
    // Read before a fade changes it: a backdrop laid out at 0.6 fades from 0 to 0.6, not to 1.
    if (Object* backdrop = dim.empty() ? nullptr : Find(dim)) dimAlpha = TweenTargets::GetAlpha(*backdrop);
}

void PopIn::OnShow() {
    if (Object* panel = target.empty() ? Owner() : Find(target)) {
        Tween::Cancel(*panel);
        panel->rect.localScale = {fromScale, fromScale};
        Tween::Scale(*panel, 1, seconds).SetEase(Ease::OutBack);
    }
    if (Object* backdrop = dim.empty() ? nullptr : Find(dim)) {
        Tween::Cancel(*backdrop);
        Tween::Fade(*backdrop, dimAlpha, seconds).From(0.f);
    }
}

void PopIn::OnHide() {
    if (Object* panel = target.empty() ? Owner() : Find(target)) {
        // Cancelled first, so a running grow cannot overwrite the full scale.
        Tween::Cancel(*panel);
        panel->rect.localScale = {1, 1};
    }
    if (Object* backdrop = dim.empty() ? nullptr : Find(dim)) {
        Tween::Cancel(*backdrop);
        TweenTargets::SetAlpha(*backdrop, dimAlpha);
    }
}
