/*
 * Connects a card's surface to its brush and its progress listeners. Rebind looks up surface and
 * reporter under the owner and passes on a brush that was set explicitly; EraseProgress holds no
 * count, but forwards the surface's signal and asks it for the fraction.
 */
#include "engine/scratch/ScratchManager.h"

#include "engine/scene/Object.h"

void ScratchManager::SetBrush(const ScratchBrush& b) {
    brush = b;
    hasBrush = true;
    if (card) card->SetBrush(b);
}

void ScratchManager::Configure(const LayoutProps& p) {
    inputEnabled = p.Bool("inputEnabled", inputEnabled);
    // The brush is only stored here and reaches the surface at the next Rebind; until one is set,
    // the surface keeps its own.
    if (p.Has("brushRadius") || p.Has("brushHardness")) {
        ScratchBrush b = brush;
        b.radius = p.Number("brushRadius", b.radius);
        b.hardness = p.Number("brushHardness", b.hardness);
        if (!(b.radius > 0)) p.Fail("brushRadius", "must be above 0");
        if (b.hardness < 0 || b.hardness > 1) p.Fail("brushHardness", "must be between 0 and 1");
        brush = b;
        hasBrush = true;
    }
}

void ScratchManager::Rebind() {
    card = Owner()->GetComponentInChildren<ScratchSurface>();
    progress = nullptr;
    if (card) {
        progress = card->GetComponent<EraseProgress>();
        if (!progress) progress = Owner()->GetComponentInChildren<EraseProgress>();
        if (hasBrush) card->SetBrush(brush);
    }
}

void ScratchManager::OnCreate() { Rebind(); }

void EraseProgress::SetSurface(ScratchSurface* s) {
    // Dropping the old subscription first keeps a replaced surface from reporting through this
    // object.
    surfaceSubs.Clear();
    surface = s;
    if (surface) surfaceSubs.Add(surface->onProgress, this, [this](float f) { onProgress.Invoke(f); });
}

void EraseProgress::OnCreate() {
    ScratchSurface* s = GetComponent<ScratchSurface>();
    if (!s) s = Owner()->GetComponentInChildren<ScratchSurface>();
    SetSurface(s);
}

void EraseProgress::OnDestroy() { SetSurface(nullptr); }

float EraseProgress::GetProgress() const { return surface ? surface->ErasedFraction() : 0; }

float EraseProgress::RecomputeNow() { return surface ? surface->RecountErased() : 0; }
