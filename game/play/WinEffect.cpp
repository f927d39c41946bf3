/*
 * Runs the effect as two tweens started together on show: a scale-up at once and a delayed fade
 * that switches the object off.
 */
#include "game/play/WinEffect.h"

#include "engine/scene/LayoutProps.h"
#include "engine/scene/Object.h"
#include "engine/tween/Tween.h"
#include "engine/widgets/FadeGroup.h"

void WinEffect::Configure(const LayoutProps& p) {
    popSeconds = p.Number("popSeconds", popSeconds);
    popScale = p.Number("popScale", popScale);
    holdSeconds = p.Number("holdSeconds", holdSeconds);
    fadeSeconds = p.Number("fadeSeconds", fadeSeconds);
}

void WinEffect::OnShow() {
    Object& o = *Owner();
    // Tweens left from an earlier run would otherwise compete with the new ones.
    Tween::Cancel(o);
    FadeGroup* fade = o.GetComponent<FadeGroup>();
    if (!fade) fade = o.AddComponent<FadeGroup>();
    fade->alpha = 1;
    o.rect.localScale = {popScale, popScale};
    Tween::Scale(o, 1, popSeconds).SetEase(Ease::OutBack);
    Object* self = &o;
    // With the defaults the fade starts at 1.3 seconds and the object goes off at 1.7.
    Tween::Fade(o, 0, fadeSeconds).SetDelay(popSeconds + holdSeconds).OnComplete([self] { self->SetActive(false); });
}

void WinEffect::OnHide() { Tween::Cancel(*Owner()); }
